// Run-wide state of the outbound directory helpers: the unique packet name
// clock and the nodes found busy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/net_address.h"
#include "run/open_packet_table.h"

namespace ek {

constexpr size_t kMaxBusyNodes = 256;

struct OutboundState {
  // Packets kept open between writes.
  OpenPacketTable openPackets;
  // Names handed out by UniquePacketName in this run.
  uint32_t uniqueNames = 0;
  // The value of the last unique packet name handed out; a later name is
  // always larger (modulo 2^32).
  uint32_t lastUniqueValue = 0;
  // Nodes found busy, in the order first found, each once, at most 256.
  NodeList busyNodes;
  // The node last reported busy (all 0 until one is).
  NetAddress lastBusy{0, 0, 0, 0};
};

}  // namespace ek
