// The head of an outgoing packed echomail message.
#pragma once

#include <string>
#include <string_view>

#include "base/net_address.h"
#include "msgbase/msg_header.h"

namespace ek {

// The fixed part (type 2, from `origin`'s net and node, destination 0 for
// the packet writer to fill, only the Private bit of the attribute, the
// cost), the stored date, to, from and subject each with its NUL, and the
// area line "AREA:<tag>\r" ("\x01AREA:<tag>\r" when hidden) without a NUL,
// written over `head` (whose room is kept from one message to the next).
void BuildPackedHead(const MsgHeader& header, const NetAddress& origin, std::string_view tag, bool hideArea,
                     std::string& head);

}  // namespace ek
