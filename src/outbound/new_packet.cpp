#include "outbound/new_packet.h"

namespace ek {

// Not built yet: no password is found.
int LookupPacketPassword(const Config&, int16_t, int16_t, int16_t, std::array<char, 8>&) {
  return 0;
}

// Not built yet: an all-zero header.
PacketHeader NewPacketHeader(const Config&, const NetAddress&, const NetAddress&,
                             const LocalTime&) {
  return {};
}

// Not built yet: no bytes.
std::string EmptyPacketBytes(const PacketHeader&) { return {}; }

// Not built yet: no packet is created.
std::unique_ptr<File> CreateEmptyPacket(RunState&, int16_t, int16_t, int16_t, char) {
  return nullptr;
}

}  // namespace ek
