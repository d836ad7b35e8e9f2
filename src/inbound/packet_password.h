// The password check of an inbound packet in secure mode.
#pragma once

#include <array>
#include <cstdint>

namespace ek {

struct RunState;

// True when a packet from zone:net/node may be accepted: no password entry
// for its net and node (zones are not compared), or the entry's password
// equals the packet's 8-byte field over its first 8 characters, letter case
// ignored, up to a NUL.
bool CheckPacketPassword(const RunState& run, int16_t zone, int16_t net, int16_t node,
                         const std::array<char, 8>& password);

}  // namespace ek
