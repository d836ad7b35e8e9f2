// Writing a netmail message into the outbound packet of its destination.
#pragma once

#include <string_view>

#include "base/net_address.h"
#include "msgbase/msg_header.h"
#include "outbound/netmail_record.h"

namespace ek {

struct RunState;

// True when the message was handled (packed, or turned into a file request),
// false when it is left for a later run. `lines2` then `lines1` are written
// in front of the text; flavour 0 takes it from the header's attributes.
// With a `source` (a message file of a folder), the write is recorded
// first (netmail_record.h); the caller ends the record once the message is
// marked Sent or deleted.
bool PackNetmailMessage(RunState& run, MsgHeader& header, std::string_view text,
                        std::string_view lines1, const NetAddress& destination,
                        const NetAddress& origin, char flavour, std::string_view lines2,
                        bool show, NetmailSource* source = nullptr);

}  // namespace ek
