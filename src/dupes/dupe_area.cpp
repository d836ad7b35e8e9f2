// Selecting and saving the current area's record of the duplicate database.
#include <algorithm>
#include <string_view>

#include "dupes/dupe_area.h"
#include "base/ascii.h"
#include "log/log.h"
#include "base/tag_crc.h"
#include "dupes/dupe_database.h"

namespace ek {

namespace {


bool SameTagIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char x, char y) { return AsciiUpper(x) == AsciiUpper(y); });
}

// The tag as a record holds it: its first 49 characters. Matching on this
// form lets an area with a longer tag find its own record again.
std::string_view StoredTagForm(std::string_view tag) {
  return tag.substr(0, std::min(tag.size(), kDupeTagSize - 1));
}

int64_t RecordOffset(const DupeDatabase& db, size_t slot) {
  return static_cast<int64_t>(kDupeHeaderSize) + static_cast<int64_t>(slot) * db.header.recordSize;
}

// Reads record `slot`; the part of a record beyond the end of the file reads
// as zeros.
DupeRecord ReadRecord(DupeDatabase& db, size_t slot) {
  std::fill(db.buffer.begin(), db.buffer.end(), uint8_t{0});
  if (db.file->seek(RecordOffset(db, slot))) {
    size_t filled = 0;
    while (filled < db.buffer.size()) {
      long got = db.file->read(db.buffer.data() + filled, db.buffer.size() - filled);
      if (got <= 0) break;
      filled += static_cast<size_t>(got);
    }
  }
  return DecodeDupeRecord(db.buffer);
}

bool WriteAt(DupeDatabase& db, int64_t offset, const uint8_t* bytes, size_t count) {
  return db.file->seek(offset) &&
         db.file->write(bytes, count) == static_cast<long>(count);
}

bool WriteRecord(DupeDatabase& db, size_t slot) {
  EncodeDupeRecord(db.record, db.buffer);
  return WriteAt(db, RecordOffset(db, slot), db.buffer.data(), db.buffer.size());
}

bool WriteHeader(DupeDatabase& db) {
  std::array<uint8_t, kDupeHeaderSize> bytes{};
  EncodeDupeHeader(db.header, bytes);
  return WriteAt(db, 0, bytes.data(), bytes.size());
}

}  // namespace

void SelectDupeRecord(DupeDatabase& db, Log& log, uint16_t dupes, std::string_view tag) {
  if (!db.file) return;

  db.areaKey = TagCrc16(tag);
  db.selected = true;
  db.storedSinceSelect = false;
  db.record = DupeRecord{};
  db.crcCountValid = false;
  std::string_view wanted = StoredTagForm(tag);

  for (size_t i = 0; i < db.header.recordCount; ++i) {
    if (db.header.areaKeys[i] != db.areaKey) continue;
    DupeRecord candidate = ReadRecord(db, i);
    if (!SameTagIgnoringCase(RecordTag(candidate), wanted)) continue;
    db.record = std::move(candidate);
    db.slot = static_cast<uint16_t>(i);
    db.newRecord = false;
    db.overlay = false;
    return;
  }

  if (db.header.recordCount < kDupeMaxAreas) {
    db.slot = db.header.recordCount;
    db.newRecord = true;
    db.overlay = false;
  } else {
    LogMessage(log, "Dupe file capacity exceeded. New areas overlay last record.");
    db.slot = kDupeMaxAreas - 1;
    db.newRecord = false;
    db.overlay = true;
  }
  std::copy(wanted.begin(), wanted.end(), db.record.tag.begin());
  db.record.capacity = NewRecordCapacity(db.header.recordSize, dupes);
  db.record.nextSlot = 0;
  db.record.slots.assign(db.record.capacity, DupeKey{});
}

bool WriteDupeRecord(DupeDatabase& db) {
  if (!db.storedSinceSelect) return true;
  db.storedSinceSelect = false;

  if (db.newRecord || db.overlay) {
    // The header names the area only once its record is in the file, so an
    // area selected without storing a key takes no record from another.
    if (db.newRecord) ++db.header.recordCount;
    db.header.areaKeys[db.slot] = db.areaKey;
    if (!WriteRecord(db, db.slot) || !WriteHeader(db)) return false;
    db.newRecord = false;
    db.overlay = false;
    return true;
  }
  return WriteRecord(db, db.slot);
}

}  // namespace ek
