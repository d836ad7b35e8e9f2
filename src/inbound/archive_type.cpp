/*
 * Matches signatures at fixed offsets in a file's first bytes and maps the resulting type number
 * to a name.
 */
#include "inbound/archive_type.h"

#include "config/config.h"

namespace ek {

int RecogniseArchive(std::string_view head) {
  // Guards the unchecked indexing below, which reaches byte 23.
  if (head.size() < kArchiveHeadSize) return -1;
  std::string_view method = head.substr(2, 5);
  if (method == "-lh0-" || method == "-lh1-") return kArcLharc;
  if (method == "-lh5-" || method == "-lh4-") return kArcLha;
  auto byte = [&](size_t i) { return static_cast<unsigned char>(head[i]); };
  if (byte(0) == 0x60 && byte(1) == 0xEA) return kArcArj;
  if (byte(0) == 0x1A) return kArcArc;
  // This signature lies at offset 20, behind the tests on the first bytes, so a head starting with
  // 0x1A is already taken as ARC.
  if (byte(20) == 0xDC && byte(21) == 0xA7 && byte(22) == 0xC4 && byte(23) == 0xFD) return kArcZoo;
  if (head.substr(0, 4) == std::string_view("PK\x03\x04", 4)) return kArcZip;
  return -1;
}

std::string_view ArchiveTypeName(int type) {
  // The type number is the index, so the order must follow the kArc values.
  static constexpr std::string_view kNames[kArchiveTypes] = {"ARC", "ZOO", "ZIP", "LHARC", "LHA", "ARJ"};
  return type >= 0 && type < kArchiveTypes ? kNames[type] : std::string_view();
}

}  // namespace ek
