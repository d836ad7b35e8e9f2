// The key under which the duplicate database remembers a message.
#pragma once

#include <cstdint>

#include "msgbase/msg_header.h"
#include "platform/host.h"

namespace ek {

// Six bytes on disk: message CRC, packed date, packed time.
struct DupeKey {
  uint16_t crc = 0;
  uint16_t date = 0;  // MS-DOS packed date of the message's date text
  uint16_t time = 0;  // MS-DOS packed time of the message's date text
  bool operator==(const DupeKey&) const = default;
};

// CRC-16 (upper-cased characters) over the from name up to an "@", the to
// name, the subject without leading "re: " prefixes, and the 19th character
// of the date text. First cuts each of the four text fields at its last byte
// (the header is changed in place), so a field without a NUL stays inside it.
uint16_t MessageKeyCrc(MsgHeader& header);

// The key of a message whose date text has already been parsed into its
// packed pair (ParseMessageDate first: it may rewrite the date field, which
// the CRC reads), e.g. MakeMessageKey(header, ParseMessageDate(run.host, header.date)).
DupeKey MakeMessageKey(MsgHeader& header, DosStamp packedDate);

}  // namespace ek
