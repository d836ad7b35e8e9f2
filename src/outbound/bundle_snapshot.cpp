#include "outbound/bundle_snapshot.h"

#include <memory>
#include <vector>

#include "platform/host.h"

namespace ek {

namespace {

constexpr size_t kReadBlock = 64 * 1024;
constexpr uint64_t kFnvOffset = 1469598103934665603ULL;
constexpr uint64_t kFnvPrime = 1099511628211ULL;

}  // namespace

BundleSnapshot TakeBundleSnapshot(Host& host, std::string_view path) {
  BundleSnapshot snapshot;
  snapshot.exists = host.exists(path);
  if (!snapshot.exists) return snapshot;
  snapshot.readable = false;
  std::unique_ptr<File> file = host.open(path, OpenMode::Read);
  if (!file) return snapshot;
  std::vector<unsigned char> block(kReadBlock);
  uint64_t digest = kFnvOffset;
  int64_t size = 0;
  for (;;) {
    const long got = file->read(block.data(), block.size());
    if (got < 0) return snapshot;
    if (got == 0) break;
    for (long i = 0; i < got; ++i) {
      digest ^= block[static_cast<size_t>(i)];
      digest *= kFnvPrime;
    }
    size += got;
  }
  snapshot.readable = true;
  snapshot.size = size;
  snapshot.digest = digest;
  return snapshot;
}

BundleChange CompareBundle(const BundleSnapshot& before, const BundleSnapshot& after) {
  if (!after.exists) return BundleChange::Missing;
  if (!before.readable || !after.readable) return BundleChange::Unreadable;
  if (after.size == 0) return BundleChange::Empty;
  if (before.exists && before.size == after.size && before.digest == after.digest) return BundleChange::Unchanged;
  return BundleChange::Changed;
}

}  // namespace ek
