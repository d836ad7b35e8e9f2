/*
 * Tells whether an archiver run altered a bundle. TakeBundleSnapshot records existence, size and
 * either the name of an untouched original or a digest; CompareBundle later holds the bundle
 * against that record. An original must therefore stay in place and unaltered until the
 * comparison, because only its path is kept. Size is checked first and bytes decide when it is
 * equal.
 */
#include "outbound/bundle_snapshot.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/host.h"

namespace ek {

namespace {

constexpr size_t kReadBlock = 64 * 1024;
constexpr uint64_t kFnvOffset = 1469598103934665603ULL;
constexpr uint64_t kFnvPrime = 1099511628211ULL;

// The next block of a file: its length, 0 at the end, -1 on an error.
long NextBlock(File& file, std::vector<unsigned char>& block) {
  // Gathers short reads until the block is full, so that two files read block by block stay
  // aligned however the reads are split up.
  long total = 0;
  while (static_cast<size_t>(total) < block.size()) {
    const long got = file.read(block.data() + total, block.size() - static_cast<size_t>(total));
    if (got < 0) return -1;
    if (got == 0) break;
    total += got;
  }
  return total;
}

// The digest of a file's bytes; false when they could not be read.
bool Digest(Host& host, std::string_view path, uint64_t& digest) {
  std::unique_ptr<File> file = host.open(path, OpenMode::Read);
  if (!file) return false;
  std::vector<unsigned char> block(kReadBlock);
  digest = kFnvOffset;
  for (long got; (got = NextBlock(*file, block)) != 0;) {
    if (got < 0) return false;
    for (long i = 0; i < got; ++i) {
      digest ^= block[static_cast<size_t>(i)];
      digest *= kFnvPrime;
    }
  }
  return true;
}

enum class Sameness { Same, Different, Unreadable };

Sameness SameBytes(Host& host, std::string_view a, std::string_view b) {
  std::unique_ptr<File> first = host.open(a, OpenMode::Read);
  std::unique_ptr<File> second = first ? host.open(b, OpenMode::Read) : nullptr;
  if (!second) return Sameness::Unreadable;
  std::vector<unsigned char> x(kReadBlock);
  std::vector<unsigned char> y(kReadBlock);
  for (;;) {
    const long gotX = NextBlock(*first, x);
    const long gotY = NextBlock(*second, y);
    if (gotX < 0 || gotY < 0) return Sameness::Unreadable;
    // The lengths are compared first, so std::equal looks only at bytes read in both blocks. Two
    // empty blocks pass as equal and mean that both files ended together.
    if (gotX != gotY || !std::equal(x.begin(), x.begin() + gotX, y.begin())) return Sameness::Different;
    if (gotX == 0) return Sameness::Same;
  }
}

}  // namespace

BundleSnapshot TakeBundleSnapshot(Host& host, std::string_view path, std::string_view original) {
  BundleSnapshot snapshot;
  // With an original, existence and size are taken from it as well, not from the path.
  const std::string_view bytes = original.empty() ? path : original;
  snapshot.exists = host.exists(bytes);
  if (!snapshot.exists) return snapshot;
  snapshot.size = host.fileSize(bytes);
  if (snapshot.size < 0) {
    snapshot.readable = false;
  } else if (!original.empty()) {
    snapshot.original = std::string(original);
  } else {
    snapshot.readable = Digest(host, path, snapshot.digest);
  }
  return snapshot;
}

BundleChange CompareBundle(Host& host, const BundleSnapshot& before, std::string_view path) {
  if (!host.exists(path)) return BundleChange::Missing;
  const int64_t size = host.fileSize(path);
  // Stands ahead of the later tests: without a usable record of the earlier bytes, even an empty
  // bundle is reported as Unreadable.
  if (!before.readable || size < 0) return BundleChange::Unreadable;
  if (size == 0) return BundleChange::Empty;
  // A bundle that went from 1200 to 1500 bytes is Changed at once; at 1200 again, the bytes have
  // to be compared.
  if (!before.exists || size != before.size) return BundleChange::Changed;
  if (!before.original.empty()) {
    switch (SameBytes(host, before.original, path)) {
      case Sameness::Same: return BundleChange::Unchanged;
      case Sameness::Different: return BundleChange::Changed;
      case Sameness::Unreadable: return BundleChange::Unreadable;
    }
  }
  uint64_t digest = 0;
  if (!Digest(host, path, digest)) return BundleChange::Unreadable;
  return digest == before.digest ? BundleChange::Unchanged : BundleChange::Changed;
}

}  // namespace ek
