// The store of outgoing echomail records waiting to be written to their
// destinations' packets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ek {

constexpr size_t kMaxQueuedRecords = 100;

// The store itself is RunState::exportStore (buffersize bytes); a record is
// the destination mask (one byte per destination), the 16-bit length L and
// the L bytes of the packed message, back to back.
struct PacketQueueState {
  std::vector<size_t> index;  // start of each record in the store, arrival order
  size_t writePosition = 0;
  size_t freeBytes = 0;
  // Set by the scan while it exports local messages: a flush then ends its
  // console output with a line feed.
  bool scanningLocal = false;
  // A message is being exported (StartQueuedMessage to EndQueuedMessage),
  // and some of its copies are queued or written.
  bool messageOpen = false;
  bool messageHasCopies = false;
  bool messageWritten = false;  // some of its copies are written already
  size_t messageFirst = 0;      // index of its first record
  // The store's own size while it is grown for the copies of one message;
  // 0 when it is not.
  size_t baseSize = 0;
  // No copies are queued: an earlier run wrote those of the message.
  bool suppressed = false;
};

}  // namespace ek
