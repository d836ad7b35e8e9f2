// Storing a tossed echomail message and forwarding it to the area's links.
#pragma once

#include <cstddef>
#include <string_view>

#include "msgbase/msg_header.h"

namespace ek {

struct RunState;

// `text` is the message text after its area line, NUL-terminated and
// writable; `originPosition` is the offset in it of its last origin line.
// The current area must be active. False when the message should have been
// stored in the area directory but its file could not be created, so that
// the caller keeps the packet it came from.
bool ExportEchoMessage(RunState& run, char* text, size_t originPosition, std::string_view tag,
                       MsgHeader& header);

}  // namespace ek
