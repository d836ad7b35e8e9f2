// The store of outgoing echomail records waiting to be written to their
// destinations' packets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ek {

constexpr size_t kMaxQueuedRecords = 100;

// The store itself is RunState::exportStore (buffersize bytes). The packed
// messages stand in it back to back, so that the messages of a flush bound
// for one destination are written from where they stand; the destination
// mask of each (one byte per destination) is kept beside the store. The
// room is counted as if each record held its mask and a 16-bit length in
// the store too: a record of L bytes takes masks + 2 + L of it.
struct PacketQueueState {
  std::vector<size_t> index;   // start of each message in the store, arrival order
  std::vector<uint8_t> masks;  // the mask of each record, one after the other
  size_t writePosition = 0;    // end of the last message
  size_t freeBytes = 0;        // room left, as counted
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
