// The header of a packet this system starts, with its packet password.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "base/net_address.h"
#include "msgbase/packet_header.h"
#include "platform/host.h"

namespace ek {

struct Config;
struct RunState;

// Fills the 8-byte password field from the first `password` entry for
// exactly zone, net and node (at most 8 characters, the rest zero bytes)
// and returns 1; returns 0 and leaves the field as it is otherwise.
int LookupPacketPassword(const Config& cfg, int16_t zone, int16_t net, int16_t node,
                         std::array<char, 8>& field);

// A type 2 header from `origin` to `destination`, dated `now` (four-digit
// year, month 0-11), baud 0, product code 0x29, serial number 1, the
// configured password, every other byte zero.
PacketHeader NewPacketHeader(const Config& cfg, const NetAddress& origin,
                             const NetAddress& destination, const LocalTime& now);

// The 58 header bytes and the two-byte end mark of a packet without
// messages.
std::string EmptyPacketBytes(const PacketHeader& header);

// Creates "<outbound>\%04x%04x.%cUT" for the node and flavour holding a
// packet without messages (origin: our address for the node's zone) and
// returns it open, positioned after the end mark. None when the packet
// exists (left untouched) or cannot be created ("!Unable to create .?UT
// file" logged with the system error).
std::unique_ptr<File> CreateEmptyPacket(RunState& run, int16_t zone, int16_t net, int16_t node,
                                        char flavour);

}  // namespace ek
