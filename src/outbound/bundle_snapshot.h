// What a bundle holds before the archiver runs on it, so that afterwards
// its bytes tell whether the archiver took the packet. Times are no help:
// a file's stamp is too coarse, and an archiver may touch a file it leaves
// as it was.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ek {

class Host;

struct BundleSnapshot {
  bool exists = false;
  bool readable = true;  // false: it exists but its bytes could not be read
  int64_t size = 0;
  // The bytes before: a file that keeps them while the archiver works on a
  // copy, else their digest (FNV-1a).
  std::string original;
  uint64_t digest = 0;
};

// The bundle at `path` before the archiver runs. With `original`, a file of
// the same bytes that the archiver leaves alone, nothing is read now.
BundleSnapshot TakeBundleSnapshot(Host& host, std::string_view path, std::string_view original = {});

enum class BundleChange {
  Changed,     // made where there was none, or other bytes than before
  Missing,     // there is no bundle afterwards
  Empty,       // a bundle of no bytes holds nothing (and reads as sent)
  Unchanged,   // the same bytes as before
  Unreadable,  // its bytes could not be read, before or after
};

// The bundle at `path` after the archiver ran, against what it held before.
// Its bytes are read only when its size is the same as before.
BundleChange CompareBundle(Host& host, const BundleSnapshot& before, std::string_view path);

}  // namespace ek
