// The duplicate test of one message against the current area's ring.
#include "dupes/dupe_check.h"
#include "dupes/dupe_database.h"

namespace ek {

namespace {

void EnsureIndex(DupeRecord& record) {
  if (!record.index.madeFor(record.slots.size())) record.index.build(record.slots);
}

}  // namespace

bool HoldsDupeKey(DupeRecord& record, const DupeKey& key) {
  EnsureIndex(record);
  return record.index.holds(record.slots, key);
}

void SetDupeSlot(DupeRecord& record, size_t slot, const DupeKey& key) {
  EnsureIndex(record);
  record.index.replace(record.slots, slot, key);
  record.slots[slot] = key;
}

DupeAnswer CheckAndAddDupe(DupeDatabase& db, bool scanOnly, const DupeKey& key) {
  if (!db.file) return DupeAnswer::New;
  DupeRecord& record = db.current();
  // Every slot counts, used or not; a SCAN-only run stores its own
  // messages without asking.
  if (!scanOnly && HoldsDupeKey(record, key)) return DupeAnswer::Duplicate;
  if (record.slots.empty()) return DupeAnswer::New;  // no room for a key
  db.pending = true;
  db.pendingNextSlot = record.nextSlot;
  db.pendingStoredSinceSelect = db.storedSinceSelect;
  if (record.nextSlot >= record.slots.size()) record.nextSlot = 0;
  db.pendingSlot = record.nextSlot;
  db.pendingReplaced = record.slots[record.nextSlot];
  SetDupeSlot(record, record.nextSlot, key);
  ++record.nextSlot;
  db.storedSinceSelect = true;
  db.selected = true;  // a key stored after a save is written at the next one
  return DupeAnswer::New;
}

void ConfirmPendingDupe(DupeDatabase& db) { db.pending = false; }

void TakeBackPendingDupe(DupeDatabase& db) {
  if (!db.pending) return;
  db.pending = false;
  DupeRecord& record = db.current();
  if (db.pendingSlot >= record.slots.size()) return;
  SetDupeSlot(record, db.pendingSlot, db.pendingReplaced);
  record.nextSlot = db.pendingNextSlot;
  db.storedSinceSelect = db.pendingStoredSinceSelect;
}

}  // namespace ek
