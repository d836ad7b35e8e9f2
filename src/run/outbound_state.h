// Run-wide state of the outbound directory helpers: the unique packet name
// clock and the nodes found busy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/net_address.h"
#include "run/open_packet_table.h"

namespace ek {

constexpr size_t kMaxBusyNodes = 256;

struct OutboundState {
  // Packets kept open between writes.
  OpenPacketTable openPackets;
  // Names handed out by UniquePacketName in this run, and the clock value
  // (1/256 seconds since 1970) of the last one; a later name is larger.
  uint32_t uniqueNames = 0;
  int64_t lastUniqueTicks = 0;
  // Nodes found busy, in the order first found, each once, at most 256.
  NodeList busyNodes;
  // The node last reported busy (all 0 until one is).
  NetAddress lastBusy{0, 0, 0, 0};
  // Host path of the record of the outbound change in hand (EKPACK.JNL),
  // fixed at its first use.
  std::string packJournal;
};

}  // namespace ek
