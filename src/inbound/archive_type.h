// Recognising the archive type of an inbound bundle from its first bytes.
#pragma once

#include <cstddef>
#include <string_view>

namespace ek {

// Bytes read from the start of a bundle; a file that has no more than
// kArchiveHeadSize - 1 bytes is not an archive.
constexpr size_t kArchiveHeadSize = 29;

// The archive type (kArcArc ... kArcArj of config.h) of a file whose first
// bytes are `head` (at least kArchiveHeadSize of them), or -1.
int RecogniseArchive(std::string_view head);

// "ARC", "ZOO", "ZIP", "LHARC", "LHA" or "ARJ".
std::string_view ArchiveTypeName(int type);

}  // namespace ek
