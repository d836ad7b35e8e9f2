// The queue of outgoing echomail and the open outbound packet files.
#pragma once

namespace ek {

struct RunState;

// Sets the queue's write position to the start of the store and its free
// count to buffersize, once the export buffers are allocated.
void StartPacketQueue(RunState& run);

// Writes every queued message to its destinations' packets and empties the queue.
void FlushPacketQueue(RunState& run);

// Closes every open outbound packet file and frees the table slots.
void CloseOpenPackets(RunState& run);

}  // namespace ek
