// Forwarding an echomail message to the area's links, and storing it.
#pragma once

#include <cstddef>
#include <string_view>

#include "msgbase/msg_header.h"

namespace ek {

struct RunState;

// Exports one message of the current area (which must be active):
// `text` is the message text after its area line, NUL-terminated (with no
// NUL before its end) and writable; `originPosition` is the offset of its last origin line. The text
// is cut at the end of that line; the SEEN-BY and PATH lines after it are
// read, this node and the links that have not seen the message are added,
// and a copy is queued for each group of receivers (ordinary links, links
// on the point network, each zonegate and tiny-SEEN-BY link). A tossed
// message is then stored as the area's next message (not in a passthrough
// area); a scanned one gets its new lines written back into its open file.
// Counts towards max_msgs, which may pack, end the scan (code 5) or latch.
// False when the message should have been stored but its file could not be
// created, so that the caller keeps the packet it came from.
bool ExportEchoMessage(RunState& run, char* text, size_t originPosition, std::string_view tag,
                       MsgHeader& header);

}  // namespace ek
