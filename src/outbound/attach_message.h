// The file-attach netmail message that stands in for a flow-file entry.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/net_address.h"

namespace ek {

struct RunState;

// Writes a message from `sender` to "SysOp" into the netmail directory as
// its next message: the subject (cut to 71 characters; paths in it are host
// paths), the current date, destination and our main address, the zones in
// the first two words at offset 176, the attributes plus the flavour's bit.
// The body is "\x01FLAGS <flags>" under use_flags when a flags text is given,
// then an INTL line when the destination zone is not the primary zone, then
// a NUL. False (and "!Can't create netmail message" logged) when the file
// cannot be created.
bool CreateAttachMessage(RunState& run, int16_t zone, int16_t net, int16_t node,
                         std::string_view subject, uint16_t attribute, char flavour,
                         std::string_view sender, std::optional<std::string_view> flags);

// Whether the netmail directory holds a message from `sender` to "SysOp"
// for the node (zone at offset 176 as CreateAttachMessage writes it) with
// this subject (as cut), attaching a file and not yet sent.
bool HasPendingAttachMessage(RunState& run, const NetAddress& node, std::string_view subject,
                             std::string_view sender);

}  // namespace ek
