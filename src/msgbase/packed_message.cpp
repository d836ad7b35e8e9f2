/*
 * Writes and reads one packed message: seven little-endian words followed by five NUL-terminated
 * strings. Reading finds each string by stepping past the NUL of the one before, and a missing NUL
 * is handed on as a null pointer through the remaining steps. The resulting view points into the
 * caller's buffer, which must stay in place while the view is used.
 */
#include "msgbase/packed_message.h"

#include <cstring>

#include "base/little_endian.h"

namespace ek {

namespace {

// Text must hold no NUL of its own, or a reader would take it for two strings.
void AppendString(std::string& out, std::string_view text) {
  out.append(text.data(), text.size());
  out.push_back('\0');
}

}  // namespace

void EncodePackedHeader(const PackedMsgHeader& h, uint8_t out[kPackedFixedSize]) {
  Put16(out, 0, h.messageType);
  Put16(out, 2, h.origNode);
  Put16(out, 4, h.destNode);
  Put16(out, 6, h.origNet);
  Put16(out, 8, h.destNet);
  Put16(out, 10, h.attribute);
  Put16(out, 12, h.cost);
}

void DecodePackedHeader(const uint8_t in[kPackedFixedSize], PackedMsgHeader& h) {
  h.messageType = Get16(in, 0);
  h.origNode = Get16(in, 2);
  h.destNode = Get16(in, 4);
  h.origNet = Get16(in, 6);
  h.destNet = Get16(in, 8);
  h.attribute = Get16(in, 10);
  h.cost = Get16(in, 12);
}

const char* NextPackedString(const char* position, const char* dataEnd) {
  // Null comes from an earlier string that was incomplete; position equals dataEnd when the
  // previous NUL was the buffer's last byte.
  if (position == nullptr || position >= dataEnd) return nullptr;
  const void* nul = std::memchr(position, '\0', static_cast<size_t>(dataEnd - position));
  return nul == nullptr ? nullptr : static_cast<const char*>(nul) + 1;
}

bool ReadPackedMessage(const char* start, const char* dataEnd, PackedMessageView& view) {
  // Cleared first, so a reused view keeps no pointers from an earlier message.
  view = PackedMessageView{};
  view.start = start;
  // 14 bytes left give false, 15 give true: date then points at a readable byte.
  if (dataEnd - start <= static_cast<std::ptrdiff_t>(kPackedFixedSize)) return false;
  DecodePackedHeader(reinterpret_cast<const uint8_t*>(start), view.fixed);
  view.date = start + kPackedFixedSize;
  view.to = NextPackedString(view.date, dataEnd);
  view.from = NextPackedString(view.to, dataEnd);
  view.subject = NextPackedString(view.from, dataEnd);
  view.text = NextPackedString(view.subject, dataEnd);
  // Set only if all five NULs were found, so a true result still needs complete() to be checked.
  view.end = NextPackedString(view.text, dataEnd);
  return true;
}

void AppendPackedMessage(std::string& out, const PackedMsgHeader& header, std::string_view date,
                         std::string_view to, std::string_view from, std::string_view subject,
                         std::string_view text) {
  uint8_t fixed[kPackedFixedSize];
  EncodePackedHeader(header, fixed);
  out.append(reinterpret_cast<const char*>(fixed), kPackedFixedSize);
  AppendString(out, date);
  AppendString(out, to);
  AppendString(out, from);
  AppendString(out, subject);
  AppendString(out, text);
}

}  // namespace ek
