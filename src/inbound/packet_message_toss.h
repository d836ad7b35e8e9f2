// Filing one message of a packet: netmail, echomail, or a message that is
// not for this node.
#pragma once

#include "inbound/packet_toss_state.h"

namespace ek {

// Files one complete message. `text` is the message's text inside the work
// buffer (writable; the area line end is cut there).
void TossPackedMessage(PacketToss& toss, PackedMessageView& message, char* text);

}  // namespace ek
