#include "echo/packet_queue.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/little_endian.h"
#include "log/log.h"
#include "run/run_end.h"
#include "msgbase/own_addresses.h"
#include "outbound/flavour.h"
#include "outbound/open_packets.h"
#include "outbound/outbound_journal.h"
#include "echo/scanned_message.h"
#include "run/run_state.h"

namespace ek {

namespace {

// Offsets of the address words in a packed message.
constexpr size_t kOrigNodeOffset = 2;
constexpr size_t kDestNodeOffset = 4;
constexpr size_t kOrigNetOffset = 6;
constexpr size_t kDestNetOffset = 8;
constexpr size_t kAddressWordsEnd = 10;

// Ctrl-Break checking off for the life of the guard.
class BreakHold {
 public:
  explicit BreakHold(Host& host) : host_(host), was_(host.breakChecking()) {
    host_.setBreakChecking(false);
  }
  ~BreakHold() { host_.setBreakChecking(was_); }
  BreakHold(const BreakHold&) = delete;
  BreakHold& operator=(const BreakHold&) = delete;

 private:
  Host& host_;
  bool was_;
};

bool MaskHas(const std::vector<uint8_t>& mask, size_t k) { return k < mask.size() && mask[k] == 1; }

// Addresses one copy of a packed message to its destination.
void AddressCopy(RunState& run, uint8_t* message, size_t length, const NetAddress& destination) {
  if (length < kAddressWordsEnd) return;
  Put16(message, kDestNodeOffset, static_cast<uint16_t>(destination.node));
  Put16(message, kDestNetOffset, static_cast<uint16_t>(destination.net));
  if (run.cfg.normalizeZone) {
    const NetAddress own = OurAddressForZone(run.cfg, destination.zone);
    Put16(message, kOrigNodeOffset, static_cast<uint16_t>(own.node));
    Put16(message, kOrigNetOffset, static_cast<uint16_t>(own.net));
  }
}

// Appends the gathered messages of one destination, with their end mark, to
// its .OUT packet. A packet that cannot be created loses these messages
// only; a short write stops the run as a full disk.
void WriteToDestination(RunState& run, const NetAddress& destination, const char* bytes,
                        size_t count) {
  ProgressFormat(run.log, "\rSending: (%d:%d/%d)          ", destination.zone, destination.net,
                 destination.node);
  OpenPacketSlot* packet = FindOpenPacket(run.outbound.openPackets, destination, kFlavourNormal);
  if (packet) {
    if (!RecordPacketBeforeWrite(run, packet->path, packet)) DiskFullExit(run);
  } else {
    std::string path = OutboundPacketPath(run, destination, kFlavourNormal);
    if (!RecordPacketBeforeWrite(run, path, nullptr)) DiskFullExit(run);
    packet = OpenOutboundPacket(run, destination, kFlavourNormal, OurAddressForZone(run.cfg, destination.zone), path);
    if (!packet) {
      Progress(run.log, "\n");
      LogSystemError(run.log, path);
      LogSystemError(run.log, "!Error: Can't seem to create .OUT file");
      return;
    }
  }
  if (!WriteOverEndMark(*packet, bytes, count)) DiskFullExit(run);
}

// A message too long for the store goes to its packets at once, after the
// queued ones, in the order a flush would write it.
void WriteStraight(RunState& run, std::string_view head, std::string_view body,
                   std::string_view trailer) {
  std::string message;
  message.reserve(head.size() + body.size() + trailer.size() + 3);
  message += head;
  message += body;
  message += trailer;
  message += '\0';
  const size_t length = message.size();
  message.append(2, '\0');  // end mark
  const NodeList& destinations = run.areas.destinations;
  for (size_t k = destinations.size(); k-- > 0;) {
    if (!MaskHas(run.areas.destinationMask, k)) continue;
    AddressCopy(run, reinterpret_cast<uint8_t*>(message.data()), length, destinations[k]);
    WriteToDestination(run, destinations[k], message.data(), message.size());
  }
}

void Flush(RunState& run, bool confirm, size_t count, bool confirmationMayWait = false);


// Between the copies of one message, or within the export of a folder
// message (whose store the confirmation must not cover before the folder
// message is named for deletion): the writes are not confirmed.
bool MidMessage(const RunState& run) {
  const PacketQueueState& queue = run.queue;
  return queue.messageOpen && (queue.messageHasCopies || run.echo.folderSource);
}

// Makes room in the store: the confirmation of what this writes may go out
// with the records of the next writes.
void FlushForRoom(RunState& run) {
  Flush(run, !MidMessage(run), run.queue.index.size(), true);
}

void EmptyQueue(RunState& run) {
  PacketQueueState& queue = run.queue;
  queue.index.clear();
  queue.masks.clear();
  queue.writePosition = 0;
  queue.messageFirst = 0;
  // A store grown for the copies of one message is of its own size again.
  if (queue.baseSize != 0) {
    run.exportStore.resize(queue.baseSize);
    queue.baseSize = 0;
  }
  // Nothing past the write position is read: the store is not cleared.
  queue.freeBytes = run.exportStore.size();
}

// Room a record of `length` bytes takes, as counted: its mask, its length
// word and its bytes.
size_t CountedRoom(const RunState& run, size_t length) { return run.areas.destinations.size() + 2 + length; }

// Moves the records from index `count` on to the start of the store.
void KeepFrom(RunState& run, size_t count) {
  PacketQueueState& queue = run.queue;
  const size_t n = run.areas.destinations.size();
  const size_t shift = queue.index[count];
  std::memmove(run.exportStore.data(), run.exportStore.data() + shift, queue.writePosition - shift);
  queue.index.erase(queue.index.begin(), queue.index.begin() + static_cast<std::ptrdiff_t>(count));
  for (size_t& position : queue.index) position -= shift;
  queue.masks.erase(queue.masks.begin(), queue.masks.begin() + static_cast<std::ptrdiff_t>(count * n));
  queue.writePosition -= shift;
  queue.freeBytes += shift + count * (n + 2);
  queue.messageFirst = queue.messageFirst > count ? queue.messageFirst - count : 0;
}

// Before the toss journal records that the messages before the one in
// hand are handled, their copies are written and confirmed; the copies of
// the message in hand stay queued.
void FlushBeforeMessage(RunState& run) {
  PacketQueueState& queue = run.queue;
  if (!queue.messageOpen) {
    FlushPacketQueue(run);
  } else if (!queue.messageWritten) {
    Flush(run, true, queue.messageFirst);
  }
}

}  // namespace

void StartPacketQueue(RunState& run) {
  run.queue.index.clear();
  run.queue.index.reserve(kQueueCapacity);
  run.queue.masks.clear();
  run.queue.masks.reserve(kQueueCapacity * run.areas.destinations.size());
  run.queue.writePosition = 0;
  run.queue.freeBytes = run.exportStore.size();
  run.journal.beforeCheckpoint = FlushBeforeMessage;
}

void QueueForDestinations(RunState& run, std::string_view head, std::string_view body,
                          std::string_view trailer) {
  BreakHold hold(run.host);
  const size_t n = run.areas.destinations.size();
  const size_t length = head.size() + body.size() + trailer.size() + 1;
  const size_t need = CountedRoom(run, length);
  PacketQueueState& queue = run.queue;
  if (queue.suppressed) return;
  if (length > 0xFFFF || (need > run.exportStore.size() && !queue.messageOpen)) {
    FlushForRoom(run);
    WriteStraight(run, head, body, trailer);
    queue.messageHasCopies = true;
    queue.messageWritten = queue.messageOpen;
    return;
  }
  // The copies of one message are written together: room is made before
  // its first copy, and the store grows for copies of it that do not fit.
  if (!MidMessage(run) && (queue.freeBytes < need || queue.index.size() >= kQueueCapacity)) {
    FlushForRoom(run);
  }
  if (queue.freeBytes < need) {
    if (queue.baseSize == 0) queue.baseSize = run.exportStore.size();
    run.exportStore.resize(std::max(run.exportStore.size(), queue.writePosition + need));
    queue.freeBytes = need;
  }

  const std::vector<uint8_t>& mask = run.areas.destinationMask;
  queue.masks.resize(queue.masks.size() + n);
  uint8_t* const recordMask = queue.masks.data() + queue.masks.size() - n;
  for (size_t k = 0; k < n; ++k) recordMask[k] = MaskHas(mask, k) ? 1 : 0;
  char* out = run.exportStore.data() + queue.writePosition;
  std::memcpy(out, head.data(), head.size());
  out += head.size();
  std::memcpy(out, body.data(), body.size());
  out += body.size();
  std::memcpy(out, trailer.data(), trailer.size());
  out[trailer.size()] = '\0';

  queue.index.push_back(queue.writePosition);
  queue.writePosition += length;
  queue.freeBytes -= need;
  queue.messageHasCopies = true;
}

void FlushPacketQueue(RunState& run) {
  Flush(run, !MidMessage(run), run.queue.index.size());
}

void StartQueuedMessage(RunState& run) {
  PacketQueueState& queue = run.queue;
  queue.messageOpen = true;
  queue.messageHasCopies = false;
  queue.messageWritten = false;
  queue.messageFirst = queue.index.size();
}

void EndQueuedMessage(RunState& run) {
  PacketQueueState& queue = run.queue;
  queue.messageOpen = false;
  queue.messageHasCopies = false;
  queue.messageWritten = false;
  // A tossed message (not a local one scanned on the way) is exported whole.
  if (!run.echo.scanning && run.journal.active) {
    OutboundJournalState& journal = run.outJournal;
    journal.below = std::max(journal.below, run.journal.offset + 1);
  }
}

namespace {

// Writes the first `count` records and confirms the writes when asked.
void Flush(RunState& run, bool confirm, size_t count, bool confirmationMayWait) {
  PacketQueueState& queue = run.queue;
  const NodeList& destinations = run.areas.destinations;
  const size_t n = destinations.size();
  const uint8_t* masks = queue.masks.data();

  // The packets this flush writes onto are recorded first (those not
  // recorded since the last confirmation), in one write with what the
  // scanned messages held, which are then written back.
  std::vector<PacketToWrite> packets;
  for (size_t k = n; k-- > 0;) {
    for (size_t i = 0; i < count; ++i) {
      if (masks[i * n + k] != 1) continue;
      OpenPacketSlot* open = FindOpenPacket(run.outbound.openPackets, destinations[k], kFlavourNormal);
      if (open && PacketRecorded(run, open->path)) break;
      packets.push_back({open ? open->path : OutboundPacketPath(run, destinations[k], kFlavourNormal), open});
      break;
    }
  }
  if (!packets.empty() && !RecordPacketsBeforeWrite(run, packets)) DiskFullExit(run);
  WriteScannedMessages(run);
  if (count == 0) {
    if (confirm) ConfirmOutboundWrites(run, confirmationMayWait);
    return;
  }
  Progress(run.log, "\n");

  std::vector<char>& assembly = run.exportAssembly;
  const size_t most = queue.writePosition + 2;
  if (assembly.size() < most) assembly.resize(most);
  // The messages of the flush stand from the start of the store to `end`;
  // the end mark of a write from the store goes over the two bytes after
  // them (the room counted for the masks keeps them inside the store),
  // which are put back after the write.
  const size_t end = count < queue.index.size() ? queue.index[count] : queue.writePosition;
  const bool inPlace = end + 2 <= run.exportStore.size();
  char* store = run.exportStore.data();
  auto messageEnd = [&](size_t i) { return i + 1 < queue.index.size() ? queue.index[i + 1] : queue.writePosition; };

  for (size_t k = n; k-- > 0;) {
    size_t copies = 0;
    for (size_t i = 0; i < count; ++i) copies += masks[i * n + k] == 1 ? 1 : 0;
    if (copies == 0) continue;
    if (copies == count && inPlace) {
      // Every message of the flush goes there: addressed and written where
      // they stand.
      for (size_t i = 0; i < count; ++i) {
        AddressCopy(run, reinterpret_cast<uint8_t*>(store + queue.index[i]), messageEnd(i) - queue.index[i],
                    destinations[k]);
      }
      const char after[2] = {store[end], store[end + 1]};
      store[end] = '\0';
      store[end + 1] = '\0';
      WriteToDestination(run, destinations[k], store, end + 2);
      store[end] = after[0];
      store[end + 1] = after[1];
      continue;
    }
    size_t gathered = 0;
    for (size_t i = 0; i < count; ++i) {
      if (masks[i * n + k] != 1) continue;
      const size_t length = messageEnd(i) - queue.index[i];
      char* copy = assembly.data() + gathered;
      std::memcpy(copy, store + queue.index[i], length);
      AddressCopy(run, reinterpret_cast<uint8_t*>(copy), length, destinations[k]);
      gathered += length;
    }
    assembly[gathered] = '\0';
    assembly[gathered + 1] = '\0';
    WriteToDestination(run, destinations[k], assembly.data(), gathered + 2);
  }
  if (queue.scanningLocal) Progress(run.log, "\n");
  if (count < queue.index.size()) {
    KeepFrom(run, count);
  } else {
    EmptyQueue(run);
  }
  if (confirm) ConfirmOutboundWrites(run, confirmationMayWait);
}

}  // namespace

}  // namespace ek
