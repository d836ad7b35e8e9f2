#include "inbound/packet_forward.h"

namespace ek {

// Not built yet: no packet is forwarded, so the tosser files it here.
int ForwardPacket(RunState&, std::string_view, const NetAddress&, uint32_t, const NetAddress&) {
  return 1;
}

}  // namespace ek
