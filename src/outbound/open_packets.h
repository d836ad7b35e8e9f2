// The outbound packets kept open between writes, in the ten slots of the
// run's open packet table.
#pragma once

#include <cstddef>
#include <string>

#include "base/net_address.h"
#include "run/open_packet_table.h"

namespace ek {

struct RunState;

// The slot of the node and flavour; else the highest-numbered slot without
// an open file; else slot 0, whose file is closed first. The node and
// flavour are written into the slot.
OpenPacketSlot& TakeOpenPacketSlot(OpenPacketTable& table, const NetAddress& node, char flavour);

// The path of the packet "<outbound>\%04x%04x.%cUT" of the node and flavour.
std::string OutboundPacketPath(RunState& run, const NetAddress& node, char flavour);

// The slot of the node and flavour's packet, if it holds the open file.
OpenPacketSlot* FindOpenPacket(OpenPacketTable& table, const NetAddress& node, char flavour);

// The open packet "<outbound>\%04x%04x.%cUT" of the node and flavour, in its
// slot: an existing file is opened, a missing one created (and, failing
// that, the outbound directory of the node made and the file created once
// more). A new (or empty) packet gets a header from `origin` and an end mark.
// `path` receives the packet's path. None when the file can be neither
// opened nor created; the caller reports it.
OpenPacketSlot* OpenOutboundPacket(RunState& run, const NetAddress& node, char flavour,
                         const NetAddress& origin, std::string& path);

// Writes `bytes` (packed messages followed by their two-byte end mark) over
// the end mark of an open packet, in one write at the length the slot
// knows. False when fewer bytes were written.
bool WriteOverEndMark(OpenPacketSlot& packet, const char* bytes, size_t count);

// The packet's length: as the slot knows it, else as the file tells it.
int64_t OpenPacketSize(OpenPacketSlot& packet);

// Closes every open packet and sets every field of every slot to -1.
void CloseOpenPackets(RunState& run);

}  // namespace ek
