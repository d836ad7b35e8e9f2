// The progress record of the packet in hand ("EKTOSS.JNL" in the directory
// the run started in), so that a run that ends early (killed, a full disk)
// leaves the next one what it needs to toss each message of that packet
// exactly once.
//
// The journal is written at checkpoints, not once per message: a checkpoint
// names the offset in the packet of the message about to be stored and says
// that every message before it is handled. With it go the duplicate keys of
// the messages stored since the checkpoint before, and the next message
// number of each directory stored into since then. A checkpoint is written
// before the first store of a batch of messages, before a store into a
// directory whose next number the journal does not know yet, and after a
// message that could get no file. Once the packet's messages are all
// handled and its duplicate records written, a record with the packet's
// result. Each record carries its length and a check, and the records after
// the last checkpoint count for nothing, so one cut short by the end of the
// run is known and dropped. The file exists only while a packet is in hand:
// it is deleted once the packet has been deleted or moved aside.
//
// The duplicate keys since the last checkpoint (of messages stored, and of
// those forwarded without a store) are also put on record, without a
// checkpoint, before anything is written to the duplicate file: a record
// leaving memory, the save at the end of the packet, the save on a stop.
//
// The next run tosses the journal's packet first when it is still there
// (inbound/packet_tosser.h): the duplicate keys the journal holds are put
// back, the messages before the last checkpoint are passed over, and each
// message after it is settled as it comes (FindJournalledCopy): one the
// ended run stored is found whole at the number the journal expects next in
// its directory and is not stored again (a copy cut short is deleted); the
// first message not found there is where the ended run stopped, and from it
// on the messages are stored as usual. A message whose key the duplicate
// file holds is no duplicate of itself when the key is one the ended run
// put on record after its last checkpoint (TakeEndedRunKey).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dupes/message_key.h"
#include "platform/host.h"

namespace ek {

struct RunState;

// A packet as the journal names it: where it lies, its length and the
// check of its 58-byte header.
struct JournalPacket {
  std::string directory;
  std::string name;
  uint32_t size = 0;
  uint16_t headCheck = 0;
  bool operator==(const JournalPacket&) const = default;
};

// A duplicate key a stored message added, with the tag of its area.
struct JournalKey {
  std::string tag;
  DupeKey key;
  bool operator==(const JournalKey&) const = default;
};

// The order of keys in a set.
struct JournalKeyOrder {
  bool operator()(const JournalKey& a, const JournalKey& b) const;
};

// The next message number of each directory, by the directory as
// StoreMessage was given it.
using JournalNumbers = std::map<std::string, uint16_t, std::less<>>;

// What a journal holds, as of its last checkpoint.
struct JournalRecords {
  JournalPacket packet;
  bool checkpoint = false;  // a checkpoint was written
  uint32_t offset = 0;      // of the message the last checkpoint was written before
  bool failed = false;      // a message before it could get no file
  std::vector<JournalKey> keys;
  JournalNumbers numbers;
  bool done = false;  // every message handled, duplicate records written
  int result = 0;     // the packet's result then
  // The key records after the last checkpoint: keys the ended run added
  // since, which may have reached the duplicate file.
  std::vector<JournalKey> keysAfter;
};

struct TossJournal {
  std::string path;            // host path, fixed at the first use
  std::unique_ptr<File> file;  // open while it has records
  JournalPacket recorded;      // the packet its records are of
  JournalRecords earlier;      // what an earlier run left (ReadTossJournal)
  bool looked = false;         // the journal of an earlier run was read
  bool active = false;         // a packet is in hand
  JournalPacket packet;
  uint32_t offset = 0;         // of the message in hand

  // Where the journal and the stores since its last checkpoint leave each
  // directory: its next number, and whether that changed since then.
  struct Next {
    uint16_t number = 0;
    bool changed = false;
  };
  struct DirectoryHash {
    using is_transparent = void;
    size_t operator()(std::string_view directory) const { return std::hash<std::string_view>{}(directory); }
  };
  using Numbers = std::unordered_map<std::string, Next, DirectoryHash, std::equal_to<>>;
  using NumberEntry = Numbers::value_type;
  Numbers numbers;
  std::vector<NumberEntry*> changed;  // in the order of their first change
  NumberEntry* inHand = nullptr;      // of the message in hand
  bool haveInHand = false;
  std::string unsaved;  // key records since the last checkpoint
  int storesSince = 0;  // stores since the last checkpoint
  bool due = false;     // the next store writes a checkpoint first
  bool failed = false;  // a message of the packet could get no file
  // On resuming a packet: the messages after the last checkpoint, until the
  // first one the ended run did not store.
  bool settling = false;
  // On resuming a packet: the keys the ended run added after its last
  // checkpoint, each until its message comes.
  std::multiset<JournalKey, JournalKeyOrder> endedRunKeys;
  // A write of the journal failed: it takes no more records, and the
  // duplicate file no keys it may not hold.
  bool unwritable = false;
  // Called before a checkpoint says that the messages before the one in
  // hand are handled (the export writes and confirms their copies first).
  void (*beforeCheckpoint)(RunState& run) = nullptr;
};

// The journal an earlier run left, read into run.journal.earlier once, at
// the first call (later calls find nothing); false when there is none to
// act on. Its records stay, and the records of the same packet are added
// to them (BeginJournalPacket), until EndJournalPacket.
bool ReadTossJournal(RunState& run);

// A packet is in hand from here: the next stores are recorded for it. A
// journal of another packet is deleted. The packet of the journal read is
// resumed: its messages are settled from the last checkpoint on.
void BeginJournalPacket(RunState& run, const JournalPacket& packet);

// On resuming, for the message in hand about to be stored into `directory`
// as `bytes`: the number of the whole copy the ended run stored there
// (taken as the store of the message in hand, JournalStored follows), or
// nothing. The first message not found ends the settling.
std::optional<uint16_t> FindJournalledCopy(RunState& run, std::string_view directory,
                                           std::string_view bytes);

// On resuming, for a message of the current area whose key its duplicate
// record holds: whether the key is one the ended run added after its last
// checkpoint, which makes the message in hand the one it was added for
// rather than a duplicate. Each such key answers so once.
bool TakeEndedRunKey(RunState& run, const DupeKey& key);

// The message in hand is about to be stored into `directory` from `number`
// on: writes a checkpoint first when one is due. False when it could not be
// written (the run then stops as on a full disk). Nothing while no packet
// is in hand.
bool JournalBeforeStore(RunState& run, std::string_view directory, uint16_t number);

// The message in hand is stored (or found stored); `next` is its
// directory's next number now. The duplicate key the database holds pending
// for it, if any, is recorded: call before confirming it.
void JournalStored(RunState& run, uint16_t next);

// The message in hand got no file.
void JournalStoreFailed(RunState& run);

// The message in hand is handled without being stored (forwarded from a
// passthrough area): the duplicate key pending for it is recorded and
// kept.
void JournalForwarded(RunState& run);

// Puts the keys recorded since the last checkpoint into the journal
// (making it, when the packet has none yet): called before the duplicate
// file is written while a packet is in hand. False when they could not be
// written whole.
bool JournalKeysBeforeDupeWrite(RunState& run);

// Every message of the packet in hand is handled, with this result.
void JournalPacketDone(RunState& run, int result);

// The packet in hand was deleted or moved aside: the journal goes.
void EndJournalPacket(RunState& run);

}  // namespace ek
