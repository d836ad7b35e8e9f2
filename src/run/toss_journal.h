// The progress record of the packet in hand ("EKTOSS.JNL" in the directory
// the run started in), so that a run that ends early (killed, a full disk)
// leaves the next one what it needs to toss each message of that packet
// exactly once.
//
// Before a message of the packet is stored, a record is appended naming
// the message (its offset in the packet), the directory and the number it
// goes to and, for echomail, the duplicate key it added; once the packet's
// messages are all handled and its duplicate records written, a record
// with the packet's result. Each record carries its length and a check, so
// one cut short by the end of the run is known and dropped. The file
// exists only while a packet is in hand: it is deleted once the packet has
// been deleted or moved aside.
//
// The next run tosses the journal's packet first when it is still there
// (inbound/packet_tosser.h): the duplicate keys of the messages stored are
// put back, the messages before the last record are passed over, and the
// last one, which may or may not have been stored, is looked for where it
// was going (FindStoredCopy) before it is stored again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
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

// One message the journal says was being stored.
struct JournalStore {
  uint32_t offset = 0;    // where the message starts in the packet
  std::string directory;  // where it went, as StoreMessage was given it
  uint16_t number = 0;    // the first number tried there
  std::string tag;        // the area of its duplicate key; empty: no key
  DupeKey key;
  bool failed = false;    // no file could be created for it
};

// What a journal holds.
struct JournalRecords {
  JournalPacket packet;
  std::vector<JournalStore> stores;
  bool done = false;  // every message handled, duplicate records written
  int result = 0;     // the packet's result then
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
  // On resuming a packet: the store that may or may not have happened.
  bool doubtful = false;
  JournalStore doubt;
};

// The journal an earlier run left, read into run.journal.earlier once, at
// the first call (later calls find nothing); false when there is none to
// act on. Its records stay, and the stores of the same packet are added
// to them (BeginJournalPacket), until EndJournalPacket.
bool ReadTossJournal(RunState& run);

// Whether the message in hand is the one whose store is in doubt and its
// duplicate key is `key`: its store ended before the last run did (the key
// reached the duplicate file only after it). Asked once.
bool StoredBeforeTheEnd(RunState& run, const DupeKey& key);

// A packet is in hand from here: the next stores are recorded for it. A
// journal of another packet is deleted.
void BeginJournalPacket(RunState& run, const JournalPacket& packet);

// Records that the message at run.journal.offset is about to be stored into
// `directory` from `number` on, with the duplicate key the database holds
// pending for it (if any). False when the record could not be written (the
// run then stops as on a full disk). Nothing while no packet is in hand.
bool JournalBeforeStore(RunState& run, std::string_view directory, uint16_t number);

// The message just recorded got no file.
void JournalStoreFailed(RunState& run);

// Every message of the packet in hand is handled, with this result.
void JournalPacketDone(RunState& run, int result);

// The packet in hand was deleted or moved aside: the journal goes.
void EndJournalPacket(RunState& run);

}  // namespace ek
