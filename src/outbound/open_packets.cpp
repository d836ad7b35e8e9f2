#include "outbound/open_packets.h"

namespace ek {

// Not built yet: always slot 0.
OpenPacketSlot& TakeOpenPacketSlot(OpenPacketTable& table, const NetAddress&, char) {
  return table.slots[0];
}

// Not built yet: no packet is opened.
File* OpenOutboundPacket(RunState&, const NetAddress&, char, const NetAddress&, std::string&) {
  return nullptr;
}

// Not built yet: nothing is written.
bool WriteOverEndMark(File&, const char*, size_t) { return false; }

// Not built yet: no packet file is ever opened.
void CloseOpenPackets(RunState&) {}

}  // namespace ek
