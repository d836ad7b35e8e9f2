#include "echo/packed_head.h"

#include "msgbase/packed_message.h"

namespace ek {

namespace {

template <size_t N>
void AppendField(std::string& out, const std::array<char, N>& field) {
  out += FieldText(field);
  out += '\0';
}

}  // namespace

void BuildPackedHead(const MsgHeader& header, const NetAddress& origin, std::string_view tag, bool hideArea,
                     std::string& head) {
  PackedMsgHeader fixed;
  fixed.origNode = static_cast<uint16_t>(origin.node);
  fixed.origNet = static_cast<uint16_t>(origin.net);
  fixed.attribute = static_cast<uint16_t>(header.attribute & kMsgPrivate);
  fixed.cost = header.cost;
  uint8_t bytes[kPackedFixedSize];
  EncodePackedHeader(fixed, bytes);
  head.assign(reinterpret_cast<const char*>(bytes), kPackedFixedSize);
  AppendField(head, header.date);
  AppendField(head, header.to);
  AppendField(head, header.from);
  AppendField(head, header.subject);
  if (hideArea) head += '\x01';
  head += "AREA:";
  head += tag;
  head += '\r';
}

}  // namespace ek
