#include "echo/packet_queue.h"

namespace ek {

// Not built yet: there is no queue state to set.
void StartPacketQueue(RunState&) {}

// Not built yet: nothing is queued, so there is nothing to write.
void FlushPacketQueue(RunState&) {}

// Not built yet: no packet file is ever opened.
void CloseOpenPackets(RunState&) {}

}  // namespace ek
