#include "outbound/unique_packet_name.h"

namespace ek {

// Not built yet: no name.
std::string UniquePacketName(RunState&) { return {}; }

}  // namespace ek
