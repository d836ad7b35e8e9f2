// Address tests shared by the message handlers: the system's own addresses
// and the links of the current area.
#pragma once

#include <cstdint>

#include "base/net_address.h"

namespace ek {

struct RunState;

// True when zone:net/node is the main address or one of the AKAs. Zones are
// compared only under check_zones; points never are.
bool IsOurAddress(const RunState& run, int16_t zone, int16_t net, int16_t node);

// True when net/node is a link of the current area (zones are not compared).
bool IsAreaLink(const RunState& run, int16_t zone, int16_t net, int16_t node);

// The address used towards a zone: under normalize_zone the first own
// address (main address first, then the AKAs) in that zone, else the main
// address.
NetAddress OurAddressForZone(const RunState& run, int16_t zone);

}  // namespace ek
