// The duplicate test of one message against the current area's ring.
#include <algorithm>

#include "dupes/dupe_check.h"
#include "dupes/dupe_database.h"

namespace ek {

namespace {

void CountCrcs(DupeDatabase& db) {
  // All zero here: the record that was counted before was uncounted when it
  // stopped being current.
  if (db.crcCount.size() != 0x10000) db.crcCount.assign(0x10000, 0);
  for (const DupeKey& slot : db.record.slots) ++db.crcCount[slot.crc];
  db.crcCountValid = true;
}

}  // namespace

DupeAnswer CheckAndAddDupe(DupeDatabase& db, bool scanOnly, const DupeKey& key) {
  if (!db.file) return DupeAnswer::New;
  DupeRecord& record = db.record;
  if (!db.crcCountValid) CountCrcs(db);
  // Every slot is compared, used or not; a SCAN-only run stores its own
  // messages without asking.
  if (!scanOnly && db.crcCount[key.crc] != 0 &&
      std::find(record.slots.begin(), record.slots.end(), key) != record.slots.end()) {
    return DupeAnswer::Duplicate;
  }
  if (record.slots.empty()) return DupeAnswer::New;  // no room for a key
  db.pending = true;
  db.pendingNextSlot = record.nextSlot;
  db.pendingStoredSinceSelect = db.storedSinceSelect;
  if (record.nextSlot >= record.slots.size()) record.nextSlot = 0;
  db.pendingSlot = record.nextSlot;
  db.pendingReplaced = record.slots[record.nextSlot];
  --db.crcCount[record.slots[record.nextSlot].crc];
  ++db.crcCount[key.crc];
  record.slots[record.nextSlot] = key;
  ++record.nextSlot;
  db.storedSinceSelect = true;
  db.selected = true;  // a key stored after a save is written at the next one
  return DupeAnswer::New;
}

void ConfirmPendingDupe(DupeDatabase& db) { db.pending = false; }

void TakeBackPendingDupe(DupeDatabase& db) {
  if (!db.pending) return;
  db.pending = false;
  DupeRecord& record = db.record;
  if (db.pendingSlot >= record.slots.size()) return;
  DupeKey& slot = record.slots[db.pendingSlot];
  if (db.crcCountValid) {
    --db.crcCount[slot.crc];
    ++db.crcCount[db.pendingReplaced.crc];
  }
  slot = db.pendingReplaced;
  record.nextSlot = db.pendingNextSlot;
  db.storedSinceSelect = db.pendingStoredSinceSelect;
}

}  // namespace ek
