// Points of this node on the private point net: netmail from a point leaves
// as mail of the node with an FMPT line, netmail for a point (TOPT line or a
// readdress name) is delivered to point_network/point with a TOPT line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/net_address.h"
#include "msgbase/msg_header.h"

namespace ek {

struct RunState;

// Control lines made by MapPoints; empty when not needed.
struct PointMapLines {
  std::string stored;       // control lines for the stored copy (TOPT or FMPT)
  std::string packetFmpt;   // the FMPT line for the packet
  std::string packetIntl;   // the INTL line for the packet
  std::string storedIntl;   // the INTL line for the stored copy
};

// Maps the message between the point net and the node's address. The
// destination and origin (zone, net, node) are the routing addresses; the
// origin and the header's origin fields change for mail from a point, the
// destination for mail to a point (the header's destination fields never).
// `intlPosition` is where the text's INTL line starts (npos: none); a line
// that is removed from the text moves it. `point` is the point number found,
// -1 when none. Returns true when the message was mapped to a point.
// Addresses are compared with their zones during the call.
bool MapPoints(RunState& run, MsgHeader& header, NetAddress& destination, NetAddress& origin,
               std::string& text, size_t intlPosition, PointMapLines& lines, int& point);

// Removes the line at `pos`: up to its first CR (or the end of the text)
// and the CR and LF characters right after it. Returns the number of
// characters removed.
size_t RemoveTextLine(std::string& text, size_t pos);

// Appends the Via line of a mapping ("From" or "To" the point) and sets
// KillSent, or clears it under save_mapped_mail. Returns the line's length.
size_t AppendMappedVia(const RunState& run, MsgHeader& header, std::string& text,
                       std::string_view direction, int point);

}  // namespace ek
