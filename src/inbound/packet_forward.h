// Handing a packet addressed to another node to that node's outbound bundle.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/net_address.h"

namespace ek {

struct RunState;

// 0 when the packet was added to a bundle for the destination (pkt_forward),
// any other value when it was not.
int ForwardPacket(RunState& run, std::string_view packetPath, const NetAddress& destination,
                  uint32_t packetSize, const NetAddress& origin);

}  // namespace ek
