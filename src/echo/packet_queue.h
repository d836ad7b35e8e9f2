// The queue of outgoing echomail: every packed message is stored once with
// the mask of its destinations and written, when the store is full or the
// run asks for it, with one write per destination packet.
#pragma once

#include <string_view>

namespace ek {

struct RunState;

// At most this many records wait in the queue.
constexpr size_t kQueueCapacity = 100;

// Sets the queue's write position to the start of the store and its free
// count to the store's size, once the export buffers are allocated.
void StartPacketQueue(RunState& run);

// Queues one packed message for the destinations marked in the current
// destination mask: `head` (fixed header, the four strings and the leading
// lines such as AREA), `body` (the text) and `trailer` (SEEN-BY and PATH),
// which hold no NUL (the callers measure them so); one NUL ends the message.
// A full store (or 100 records) is flushed first. A message longer than the
// whole store is written straight to its destinations' packets.
void QueueForDestinations(RunState& run, std::string_view head, std::string_view body,
                          std::string_view trailer);

// Writes every queued message to its destinations' .OUT packets (one write
// per packet, the destination table from its last entry to its first) and
// empties the queue. The packets stay open. Unless it falls between the
// copies of one message, the writes are then confirmed in the outbound
// progress record (outbound/outbound_journal.h).
void FlushPacketQueue(RunState& run);

// The copies queued between these two calls are those of one message: they
// are written together (the store makes room before the first of them and
// grows for the others when it must), and a flush in between, which writes
// them too, leaves the writes unconfirmed, so that a run ending there has
// them all undone. Before the toss journal records a checkpoint, the copies
// queued before the message in hand are written and confirmed. No copies
// are queued while run.queue.suppressed is set.
void StartQueuedMessage(RunState& run);
void EndQueuedMessage(RunState& run);

}  // namespace ek
