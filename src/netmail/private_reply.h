// Private replies to echomail, sent as netmail to the author of the
// answered message.
#pragma once

#include <string_view>

#include "msgbase/msg_header.h"

namespace ek {

struct RunState;

// Writes a copy of a local private echomail reply of the current area into
// the netmail directory, addressed to the address in the origin line of the
// message it answers (the area's message number header.replyTo). `text` is
// the echomail's text (up to its first NUL). 0 when the netmail was written;
// -1 when it could not be created (its number stays used) or no reply
// address was found (nothing is made, no number used). The netmail is
// recorded in the outbound progress record before its file is made, with
// the records kept for the scanned message: a run ending before the scan's
// writes are confirmed has it deleted (outbound/outbound_journal.h).
int SendPrivateReply(RunState& run, const MsgHeader& header, std::string_view text,
                     std::string_view tag);

}  // namespace ek
