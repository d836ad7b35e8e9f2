// Selecting and saving the current area's record of the duplicate database.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>
#include <span>
#include <vector>

#include "dupes/dupe_area.h"
#include "base/ascii.h"
#include "log/log.h"
#include "base/tag_crc.h"
#include "dupes/dupe_database.h"

namespace ek {

namespace {

// At most this many bytes of neighbouring records go out in one write: five
// records at the default size, so that a flush of every area of a node
// holds little memory and still takes few calls.
constexpr size_t kDupeFlushBytes = 64 * 1024;

// Whether the stored tag `tag` (up to its NUL, at most 49 characters) is
// `wanted` (at most 49 characters), letter case ignored.
bool TagMatches(const char* tag, std::string_view wanted) {
  const bool ends = wanted.size() == kDupeTagSize - 1 || tag[wanted.size()] == '\0';
  if (!ends) return false;
  // Mostly spelt as it was stored.
  if (std::memcmp(tag, wanted.data(), wanted.size()) == 0) return true;
  for (size_t i = 0; i < wanted.size(); ++i) {
    if (tag[i] == '\0' || AsciiUpper(tag[i]) != AsciiUpper(wanted[i])) return false;
  }
  return true;
}

// The tag as a record holds it: its first 49 characters. Matching on this
// form lets an area with a longer tag find its own record again.
std::string_view StoredTagForm(std::string_view tag) {
  return tag.substr(0, std::min(tag.size(), kDupeTagSize - 1));
}

int64_t RecordOffset(const DupeDatabase& db, size_t slot) {
  return static_cast<int64_t>(kDupeHeaderSize) + static_cast<int64_t>(slot) * db.header.recordSize;
}

// Reads the bytes of record `slot` into the buffer, unless it holds them
// already; the part of a record beyond the end of the file reads as zeros.
void ReadRecordBytes(DupeDatabase& db, size_t slot) {
  if (db.bufferSlot == slot) return;
  std::fill(db.buffer.begin(), db.buffer.end(), uint8_t{0});
  if (db.file->seek(RecordOffset(db, slot))) {
    size_t filled = 0;
    while (filled < db.buffer.size()) {
      long got = db.file->read(db.buffer.data() + filled, db.buffer.size() - filled);
      if (got <= 0) break;
      filled += static_cast<size_t>(got);
    }
  }
  db.bufferSlot = slot;
}

bool WriteAt(DupeDatabase& db, int64_t offset, const uint8_t* bytes, size_t count) {
  if (db.beforeWrite && !db.beforeWrite()) return false;
  db.bufferSlot = kDupeMaxAreas;  // the file's bytes change
  return db.file->seek(offset) &&
         db.file->write(bytes, count) == static_cast<long>(count);
}

bool WriteRecordAt(DupeDatabase& db, const DupeRecord& record, size_t slot) {
  db.bufferSlot = kDupeMaxAreas;
  EncodeDupeRecord(record, db.buffer);
  return WriteAt(db, RecordOffset(db, slot), db.buffer.data(), db.buffer.size());
}

bool WriteHeader(DupeDatabase& db) {
  std::array<uint8_t, kDupeHeaderSize> bytes{};
  EncodeDupeHeader(db.header, bytes);
  return WriteAt(db, 0, bytes.data(), bytes.size());
}

using CacheEntry = DupeRecordCache::Entry;
constexpr uint16_t kNone = DupeRecordCache::kNone;

// The entry of `slot` when memory holds its record, else null.
CacheEntry* Held(DupeRecordCache& cache, size_t slot) {
  if (slot >= cache.bySlot.size() || !cache.bySlot[slot].held) return nullptr;
  return &cache.bySlot[slot];
}

// Takes a record out of the order of use (it becomes the current one, or
// leaves memory).
void Unlink(DupeRecordCache& cache, uint16_t slot) {
  DupeRecordCache::Link& link = cache.links[slot];
  (link.newer != kNone ? cache.links[link.newer].older : cache.newest) = link.older;
  (link.older != kNone ? cache.links[link.older].newer : cache.oldest) = link.newer;
  link = DupeRecordCache::Link{};
  --cache.held;
}

void LinkNewest(DupeRecordCache& cache, uint16_t slot) {
  cache.links[slot] = DupeRecordCache::Link{kNone, cache.newest};
  (cache.newest != kNone ? cache.links[cache.newest].newer : cache.oldest) = slot;
  cache.newest = slot;
  ++cache.held;
}

// Forgets the record of `slot` held in memory (not the current one).
void Drop(DupeRecordCache& cache, uint16_t slot) {
  Unlink(cache, slot);
  CacheEntry& entry = cache.bySlot[slot];
  entry.held = false;
  entry.dirty = false;
  entry.record = DupeRecord{};
}

// The entry for the record of `slot`, made when the slots held end below it.
CacheEntry& EntryOf(DupeRecordCache& cache, size_t slot) {
  if (cache.bySlot.size() <= slot) {
    cache.bySlot.resize(slot + 1);
    cache.links.resize(slot + 1);
  }
  return cache.bySlot[slot];
}

// Makes the record of `slot`, as the file would hold it now, the current
// one: where memory holds it already, else read.
void TakeRecord(DupeDatabase& db, size_t slot) {
  if (Held(db.cache, slot)) {
    Unlink(db.cache, static_cast<uint16_t>(slot));
  } else {
    ReadRecordBytes(db, slot);
    CacheEntry& entry = EntryOf(db.cache, slot);
    entry.record = DecodeDupeRecord(db.buffer);
    entry.held = true;
    entry.dirty = false;
  }
  db.slot = static_cast<uint16_t>(slot);
  db.currentHeld = true;
}

// The tag of record `slot` without making it current.
bool SlotHasTag(DupeDatabase& db, size_t slot, std::string_view wanted) {
  if (CacheEntry* entry = Held(db.cache, slot)) return TagMatches(entry->record.tag.data(), wanted);
  ReadRecordBytes(db, slot);
  return TagMatches(reinterpret_cast<const char*>(db.buffer.data()), wanted);
}

// Writes out and drops the least recently used records beyond the capacity.
bool TrimCache(DupeDatabase& db) {
  DupeRecordCache& cache = db.cache;
  while (cache.held > cache.capacity) {
    const uint16_t slot = cache.oldest;
    CacheEntry& entry = cache.bySlot[slot];
    if (entry.dirty && !WriteRecordAt(db, entry.record, slot)) return false;
    Drop(cache, slot);
  }
  return true;
}

// The current record joins the recently used ones, where it is. A new or
// overlaying record that never took a key has no slot of its own and goes.
bool StashCurrent(DupeDatabase& db) {
  if (db.storedSinceSelect && !KeepDupeRecord(db)) return false;
  if (!db.currentHeld) return true;
  db.currentHeld = false;
  LinkNewest(db.cache, db.slot);
  return TrimCache(db);
}

}  // namespace

bool SelectDupeRecord(DupeDatabase& db, Log& log, uint16_t dupes, std::string_view tag) {
  uint16_t foundSlot = kDupeMaxAreas;
  return SelectDupeRecord(db, log, dupes, tag, TagCrc16(tag), foundSlot);
}

bool SelectDupeRecord(DupeDatabase& db, Log& log, uint16_t dupes, std::string_view tag, uint16_t areaKey,
                      uint16_t& foundSlot) {
  if (!db.file) return true;
  bool stashed = !db.hasCurrent || StashCurrent(db);
  db.hasCurrent = true;

  db.areaKey = areaKey;
  db.selected = true;
  db.storedSinceSelect = false;
  std::string_view wanted = StoredTagForm(tag);

  // The first record of the key and tag. The slot it was found in last is
  // asked first: records are only ever added after the last one or put
  // over record 2047, so no slot before it can have come to hold the tag.
  size_t hint = foundSlot;
  if (hint >= db.header.recordCount || db.header.areaKeys[hint] != db.areaKey || !SlotHasTag(db, hint, wanted)) {
    hint = kDupeMaxAreas;
    for (size_t i = 0; i < db.header.recordCount; ++i) {
      if (db.header.areaKeys[i] != db.areaKey || !SlotHasTag(db, i, wanted)) continue;
      hint = i;
      foundSlot = static_cast<uint16_t>(i);
      break;
    }
  }
  if (hint < kDupeMaxAreas) {
    TakeRecord(db, hint);
    db.newRecord = false;
    db.overlay = false;
    return stashed;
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
  DupeRecord& fresh = db.fresh;
  fresh = DupeRecord{};
  std::copy(wanted.begin(), wanted.end(), fresh.tag.begin());
  fresh.capacity = NewRecordCapacity(db.header.recordSize, dupes);
  fresh.nextSlot = 0;
  fresh.slots.assign(fresh.capacity, DupeKey{});
  return stashed;
}

bool KeepDupeRecord(DupeDatabase& db) {
  if (!db.storedSinceSelect) return true;
  db.storedSinceSelect = false;

  if (db.newRecord || db.overlay) {
    // The header names the area only once its record is kept, so an area
    // selected without storing a key takes no record from another.
    if (db.newRecord) ++db.header.recordCount;
    db.header.areaKeys[db.slot] = db.areaKey;
    db.newRecord = false;
    if (db.overlay) {
      // Record 2047 is this area's now: what memory held for it is gone,
      // as the file's bytes would be.
      db.overlay = false;
      if (Held(db.cache, db.slot)) Drop(db.cache, db.slot);
    }
    db.headerDirty = true;
    CacheEntry& entry = EntryOf(db.cache, db.slot);
    entry.record = std::move(db.fresh);
    entry.held = true;
    db.currentHeld = true;
  }
  db.cache.bySlot[db.slot].dirty = true;
  return db.cache.capacity != 0 || FlushDupeDatabase(db);
}

bool FlushDupeDatabase(DupeDatabase& db) {
  if (!db.file) return true;
  // Every changed record in slot order, so that the file grows from its end
  // as it would record by record; neighbouring slots go out in one write.
  std::vector<CacheEntry*> changed;
  for (CacheEntry& entry : db.cache.bySlot) {
    if (entry.held && entry.dirty) changed.push_back(&entry);
  }
  const size_t size = db.header.recordSize;
  const size_t perWrite = std::max<size_t>(1, kDupeFlushBytes / size);
  // Every byte is encoded before it is written: no zeros first.
  std::unique_ptr<uint8_t[]> bytes;
  if (!changed.empty()) bytes = std::make_unique_for_overwrite<uint8_t[]>(std::min(perWrite, changed.size()) * size);
  for (size_t first = 0; first < changed.size();) {
    size_t last = first;
    while (last + 1 < changed.size() && last + 1 - first < perWrite && changed[last + 1] == changed[last] + 1) {
      ++last;
    }
    for (size_t k = first; k <= last; ++k) {
      EncodeDupeRecord(changed[k]->record, std::span<uint8_t>(bytes.get() + (k - first) * size, size));
    }
    const size_t slot = static_cast<size_t>(changed[first] - db.cache.bySlot.data());
    if (!WriteAt(db, RecordOffset(db, slot), bytes.get(), (last - first + 1) * size)) return false;
    for (size_t k = first; k <= last; ++k) changed[k]->dirty = false;
    first = last + 1;
  }
  if (db.headerDirty) {
    if (!WriteHeader(db)) return false;
    db.headerDirty = false;
  }
  return true;
}

}  // namespace ek
