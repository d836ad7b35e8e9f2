// What a bundle holds before the archiver runs on it, so that afterwards
// its bytes tell whether the archiver took the packet. Times are no help:
// a file's stamp is too coarse, and an archiver may touch a file it leaves
// as it was.
#pragma once

#include <cstdint>
#include <string_view>

namespace ek {

class Host;

struct BundleSnapshot {
  bool exists = false;
  bool readable = true;  // false: it exists but its bytes could not be read
  int64_t size = 0;
  uint64_t digest = 0;  // FNV-1a over its bytes
};

BundleSnapshot TakeBundleSnapshot(Host& host, std::string_view path);

enum class BundleChange {
  Changed,     // made where there was none, or other bytes than before
  Missing,     // there is no bundle afterwards
  Empty,       // a bundle of no bytes holds nothing (and reads as sent)
  Unchanged,   // the same bytes as before
  Unreadable,  // its bytes could not be read, before or after
};

BundleChange CompareBundle(const BundleSnapshot& before, const BundleSnapshot& after);

}  // namespace ek
