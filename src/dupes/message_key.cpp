/*
 * Reduces a message header to a small key for duplicate checks, running one CRC through four
 * pieces in turn, so their order is part of the key.
 */
#include "dupes/message_key.h"

#include <string_view>

#include "base/tag_crc.h"

namespace ek {

namespace {

bool StartsWithReply(std::string_view text) {
  if (text.size() < 4) return false;
  return (text[0] == 'r' || text[0] == 'R') && (text[1] == 'e' || text[1] == 'E') &&
         text[2] == ':' && text[3] == ' ';
}

}  // namespace

uint16_t MessageKeyCrc(MsgHeader& header) {
  header.from.back() = '\0';
  header.to.back() = '\0';
  header.subject.back() = '\0';
  header.date.back() = '\0';

  std::string_view from = FieldText(header.from);
  size_t at = from.find('@');
  if (at != std::string_view::npos) from = from.substr(0, at);

  std::string_view subject = FieldText(header.subject);
  while (StartsWithReply(subject)) subject.remove_prefix(4);

  uint16_t crc = Crc16Upper(0, from);
  crc = Crc16Upper(crc, FieldText(header.to));
  crc = Crc16Upper(crc, subject);
  // Packed time counts in two-second steps. In a date text such as "01 Jan 24  12:34:57" this
  // character is the 7, which keeps second 56 apart from 57.
  return Crc16Upper(crc, std::string_view(&header.date[18], 1));
}

DupeKey MakeMessageKey(MsgHeader& header, DosStamp packedDate) {
  DupeKey key;
  key.crc = MessageKeyCrc(header);
  key.date = packedDate.date;
  key.time = packedDate.time;
  return key;
}

}  // namespace ek
