// The LinkFlags words of the current area's links.
#pragma once

#include <cstdint>
#include <vector>

#include "config/config.h"
#include "base/net_address.h"

namespace ek {

// One word per link: 0x0202, then for each zonegate line whose gate (first
// address) is the link 0x04 with the line's index in the high byte, for each
// matching tiny_seenby entry 0x08 with the entry's index (the last match
// wins, tiny SEEN-BY over zonegate), and 0x20 added for a link on the
// point_network (when one is configured).
std::vector<uint16_t> MakeLinkFlags(const Config& cfg, const NodeList& links);
// The same into `flags`, whose room is kept from one area to the next.
void MakeLinkFlags(const Config& cfg, const NodeList& links, std::vector<uint16_t>& flags);

}  // namespace ek
