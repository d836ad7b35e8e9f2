// The outbound progress record ("EKOUT.JNL" in the directory the run started
// in): the writes onto outbound packets and scanned messages that belong
// together, so that a run that ends early (killed, a full disk) leaves
// every copy of a message either written whole or undone.
//
// Before the first bytes go onto a packet, a record names it with its
// length (or tells that the write makes it); before a scanned message is
// written back, a record holds the bytes the write replaces; before a
// message file is made that belongs with them (the netmail of a private
// reply, a message tossed from a message folder), a record holds where it
// goes and its bytes. A message tossed from a folder stays there until the
// writes are confirmed; a record names it, to be deleted then. Once the
// writes of a stretch of messages are all done, a record confirms them,
// naming the toss packet in hand and how far its messages are exported.
// Each record carries its length and a check (base/checked_records.h).
//
// The next run undoes, before anything else touches the outbound, what the
// records after the last confirmation name: each packet is cut back to its
// length and given its end mark again, a packet the writes made is deleted,
// each scanned message gets its old bytes back and its area's high water
// mark is set back below it, each message file made is deleted (and the
// mark of its area set below it). The folder messages the last
// confirmation covers are deleted, when the run ended before it did so.
// The messages undone are then exported again: the scan finds them
// unscanned, the toss of the packet named last exports its stored messages
// from the first one not confirmed (inbound/packet_tosser), the folder toss
// finds its messages still in the folder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "run/open_packet_table.h"
#include "run/toss_journal.h"

namespace ek {

struct RunState;
class File;

// What a scanned message held before it is written back: its header, the
// bytes after the first `kept` bytes of its text (which the write leaves as
// they are) and its length; and the mark of its area that passed it.
struct ScannedMessageBefore {
  std::string_view path;
  std::string_view header;  // the first bytes of the file, the header
  uint32_t kept = 0;        // text bytes the write does not change
  std::string_view rest;    // the bytes after them, to the end of the file
  std::string_view markDirectory;
  uint16_t number = 0;
  uint8_t selectedMark = 1;
};

// What a record holds, as read back.
struct OutboundJournalRecords {
  // The last confirmation, and where it ends in the file.
  bool confirmed = false;
  size_t confirmedEnd = 0;
  bool namesPacket = false;
  JournalPacket packet;
  uint32_t below = 0;
  // What the writes after it changed.
  struct Packet {
    std::string path;
    bool made = false;  // the write was to make it
    uint32_t size = 0;
  };
  struct Message {
    std::string path;
    std::string header;
    uint32_t kept = 0;
    std::string rest;
    std::string markDirectory;
    uint16_t number = 0;
    uint8_t selectedMark = 1;
  };
  struct MadeFile {
    std::string directory;
    uint16_t number = 0;  // the first number its store tried
    std::string bytes;
    std::string markDirectory;  // empty: no mark to set back
    uint8_t selectedMark = 1;
  };
  std::vector<Packet> packets;
  std::vector<Message> messages;
  std::vector<MadeFile> made;
  // The folder messages the last confirmation covers: their size and
  // header, as they were when they were tossed.
  struct Handled {
    std::string path;
    uint32_t size = 0;
    std::string header;
  };
  std::vector<Handled> handled;
};

// The records of a file's bytes, up to the first one cut short or damaged.
OutboundJournalRecords ParseOutboundJournal(std::string_view bytes);

// Undoes what an earlier run left unconfirmed, and keeps what its last
// confirmation said of a toss packet. Once per run, before the outbound is
// used.
void RecoverOutboundJournal(RunState& run);

// Records the packet at `path` (open in the slot `open`, or not open)
// before bytes are written onto it, once per packet until the next
// confirmation. False when the record could not be written (the caller
// stops the run).
bool RecordPacketBeforeWrite(RunState& run, const std::string& path, OpenPacketSlot* open);

// Whether the packet at `path` is recorded since the last confirmation.
bool PacketRecorded(const RunState& run, std::string_view path);

// The same for several packets, in one write (with the records of scanned
// messages kept so far).
struct PacketToWrite {
  std::string path;
  OpenPacketSlot* open = nullptr;
};
bool RecordPacketsBeforeWrite(RunState& run, const std::vector<PacketToWrite>& packets);

// Records a scanned message before it is written back: kept until
// WriteMessageRecords, which must come before the write.
void RecordMessageBeforeWrite(RunState& run, const ScannedMessageBefore& before);

// Writes the records of scanned messages kept so far; false when they
// could not be written whole.
bool WriteMessageRecords(RunState& run);

// A message file is about to be made in `directory`, from `number` on (a
// taken number is stepped over), holding `bytes`: recorded, with the
// records kept so far, in one write, so that a run ending before the
// writes are confirmed has it deleted. A file of the current area's
// directory has the area's mark set back below it then. False when the
// record could not be written (the caller stops the run).
bool RecordFileBeforeCreate(RunState& run, std::string_view directory, uint16_t number,
                            std::string_view bytes);

// A message tossed from a message folder, `size` bytes long and beginning
// with `header`, is deleted once the writes recorded so far are confirmed
// (its record goes with the confirmation). Until then it stays, so that a
// run ending first leaves it to be tossed again.
void DeleteWhenConfirmed(RunState& run, const std::string& path, int64_t size, std::string_view header);

// The writes recorded since the last confirmation are whole: confirms them
// for the toss packet in hand (run.journal), or, with none in hand, lets
// the record go. The folder messages waiting for it are deleted.
// With `mayWait` (a flush to make room in the middle of a packet), nothing
// is confirmed while a toss packet is in hand, unless folder messages wait
// for it: the writes stay recorded with those before them, so that the
// next flushes onto the same packets need no records of their own, until
// a confirmation that cannot wait (the next checkpoint of the toss, the
// end of the packet) covers them all. A run ending in between has them
// all undone and made again, as one ending just before the confirmation
// would.
void ConfirmOutboundWrites(RunState& run, bool mayWait = false);

// A toss packet is taken in hand: the progress record of another packet
// goes. Gives how far the messages of this packet had their copies
// written by an earlier run (0: none).
uint32_t BeginOutboundPacket(RunState& run, const JournalPacket& packet);

// The run is done with the outbound: the record goes.
void EndOutboundJournal(RunState& run);

}  // namespace ek
