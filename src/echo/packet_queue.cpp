#include "echo/packet_queue.h"

namespace ek {

// Not built yet: there is no queue state to set.
void StartPacketQueue(RunState&) {}

// Not built yet: the message is dropped.
void QueueForDestinations(RunState&, std::string_view, std::string_view, std::string_view) {}

// Not built yet: nothing is queued, so there is nothing to write.
void FlushPacketQueue(RunState&) {}

}  // namespace ek
