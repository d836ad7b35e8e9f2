/*
 * Lays out the start of a packed message in one reused buffer, measuring the pieces first and then
 * writing them through a moving pointer, so that body and trailer can follow directly.
 */
#include "echo/packed_head.h"

#include <cstring>

#include "msgbase/packed_message.h"

namespace ek {

namespace {

// Copies the field's text and its NUL to `out`; gives the end.
char* PutField(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  out[text.size()] = '\0';
  return out + text.size() + 1;
}

}  // namespace

void BuildPackedHead(const MsgHeader& header, const NetAddress& origin, std::string_view tag, bool hideArea,
                     std::string& head) {
  PackedMsgHeader fixed;
  fixed.origNode = static_cast<uint16_t>(origin.node);
  fixed.origNet = static_cast<uint16_t>(origin.net);
  fixed.attribute = static_cast<uint16_t>(header.attribute & kMsgPrivate);
  fixed.cost = header.cost;
  const std::string_view date = FieldText(header.date);
  const std::string_view to = FieldText(header.to);
  const std::string_view from = FieldText(header.from);
  const std::string_view subject = FieldText(header.subject);
  constexpr std::string_view kArea = "AREA:";
  // The 4 is for the NULs that PutField adds and the last 1 for the closing "\r". Nothing below
  // checks bounds, so a piece added there must be counted here too. With four empty fields, tag
  // "TEST" and no hiding, this is kPackedFixedSize + 14.
  const size_t size = kPackedFixedSize + date.size() + to.size() + from.size() + subject.size() + 4 +
                      (hideArea ? 1 : 0) + kArea.size() + tag.size() + 1;
  // Sized once and written in place: the room stays from one message to the next.
  head.resize(size);
  char* out = head.data();
  EncodePackedHeader(fixed, reinterpret_cast<uint8_t*>(out));
  out += kPackedFixedSize;
  out = PutField(out, date);
  out = PutField(out, to);
  out = PutField(out, from);
  out = PutField(out, subject);
  if (hideArea) *out++ = '\x01';
  std::memcpy(out, kArea.data(), kArea.size());
  out += kArea.size();
  std::memcpy(out, tag.data(), tag.size());
  out[tag.size()] = '\r';
}

}  // namespace ek
