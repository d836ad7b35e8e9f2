/*
 * Searches a ring by one-byte marks, one per slot, and compares whole keys only where the mark
 * matches. The marks are made again only when their number differs from the slot count, so a slot
 * changed without SetDupeSlot keeps an outdated mark and its key can be missed.
 */
#include "dupes/dupe_marks.h"

#include <cstring>

namespace ek {

namespace {

void MarkAll(DupeRecord& record) {
  record.marks.resize(record.slots.size());
  for (size_t i = 0; i < record.slots.size(); ++i) record.marks[i] = DupeMark(record.slots[i]);
}

}  // namespace

uint8_t DupeMark(const DupeKey& key) {
  const uint32_t word = (static_cast<uint32_t>(key.date) << 16 | key.crc) * 0x9E3779B1u;
  return static_cast<uint8_t>((word ^ key.time * 0x85EBCA77u) >> 24);
}

bool HoldsDupeKey(DupeRecord& record, const DupeKey& key) {
  if (record.marks.size() != record.slots.size()) MarkAll(record);
  const uint8_t mark = DupeMark(key);
  const uint8_t* marks = record.marks.data();
  const size_t count = record.marks.size();
  for (size_t at = 0; at < count;) {
    const void* hit = std::memchr(marks + at, mark, count - at);
    if (hit == nullptr) return false;
    const size_t slot = static_cast<size_t>(static_cast<const uint8_t*>(hit) - marks);
    if (record.slots[slot] == key) return true;
    // Different keys can share a mark, so a hit with another key only moves the search on.
    at = slot + 1;
  }
  return false;
}

void SetDupeSlot(DupeRecord& record, size_t slot, const DupeKey& key) {
  if (record.marks.size() != record.slots.size()) MarkAll(record);
  record.slots[slot] = key;
  record.marks[slot] = DupeMark(key);
}

}  // namespace ek
