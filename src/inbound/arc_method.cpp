/*
 * Hops from header to header through an archive, keeping the largest method byte seen. Each hop
 * depends on the size field of the header before it, so the walk ends once a header is incomplete.
 */
#include "inbound/arc_method.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "inbound/archive_type.h"
#include "platform/host.h"

namespace ek {

namespace {

// Header layout: 0x1A marker, method, 13-byte name, then the compressed size.
constexpr size_t kMethodOffset = 1;
constexpr size_t kCompressedSizeOffset = 15;

uint32_t CompressedSize(std::string_view header) {
  uint32_t size = 0;
  for (size_t i = 0; i < 4; ++i) {
    // Little-endian: bytes 10 02 00 00 give 0x210, or 528. The unsigned char cast keeps bytes from
    // 0x80 up from being sign-extended over the others.
    size |= static_cast<uint32_t>(static_cast<unsigned char>(header[kCompressedSizeOffset + i])) << (8 * i);
  }
  return size;
}

}  // namespace

int HighestArcMethod(File& file, std::string_view first) {
  std::string header(first.substr(0, kArchiveHeadSize));
  size_t length = header.size();
  int64_t position = 0;
  int highest = 0;
  while (length > kMethodOffset) {
    int method = static_cast<unsigned char>(header[kMethodOffset]);
    if (method == 0) break;
    highest = std::max(highest, method);
    if (length < kArchiveHeadSize) break;  // a cut header: its size is unknown
    // An absolute offset: if the first member holds 100 bytes, the second header starts at 129.
    position += static_cast<int64_t>(kArchiveHeadSize) + CompressedSize(header);
    if (!file.seek(position)) break;
    header.assign(kArchiveHeadSize, '\0');
    long got = file.read(header.data(), kArchiveHeadSize);
    if (got <= 0) break;
    length = static_cast<size_t>(got);
  }
  return highest;
}

}  // namespace ek
