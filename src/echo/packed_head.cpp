#include "echo/packed_head.h"

#include "base/little_endian.h"

namespace ek {

namespace {

constexpr size_t kFixedSize = 14;

template <size_t N>
void AppendField(std::string& out, const std::array<char, N>& field) {
  out += FieldText(field);
  out += '\0';
}

}  // namespace

std::string BuildPackedHead(const MsgHeader& header, const NetAddress& origin, std::string_view tag,
                            bool hideArea) {
  uint8_t fixed[kFixedSize] = {};
  Put16(fixed, 0, 2);
  Put16(fixed, 2, static_cast<uint16_t>(origin.node));
  Put16(fixed, 6, static_cast<uint16_t>(origin.net));
  Put16(fixed, 10, static_cast<uint16_t>(header.attribute & kMsgPrivate));
  Put16(fixed, 12, header.cost);
  std::string head(reinterpret_cast<const char*>(fixed), kFixedSize);
  AppendField(head, header.date);
  AppendField(head, header.to);
  AppendField(head, header.from);
  AppendField(head, header.subject);
  if (hideArea) head += '\x01';
  head += "AREA:";
  head += tag;
  head += '\r';
  return head;
}

}  // namespace ek
