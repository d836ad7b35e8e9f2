#include "dupes/dupe_key_index.h"

#include <algorithm>

namespace ek {

namespace {

constexpr DupeKey kZeroKey{};

// Chains for a ring: a power of two, about one per two slots. A question
// reads the chain's head and, for each slot of the chain, its key and its
// link, each mostly in a cache line of its own by then: with one chain per
// four slots a full ring had four slots to a chain. One per slot would
// find more chains empty still, but its heads of every record kept (4 KB
// at the default of 2000 keys) hold too much memory.
unsigned ChainBits(size_t slotCount) {
  unsigned bits = 0;
  while ((size_t{1} << bits) * 2 < slotCount) ++bits;
  return bits;
}

}  // namespace

size_t DupeKeyIndex::BytesFor(size_t slotCount) {
  return sizeof(uint16_t) * ((size_t{1} << ChainBits(slotCount)) + slotCount);
}

size_t DupeKeyIndex::chainOf(const DupeKey& key) const {
  const uint32_t word = (static_cast<uint32_t>(key.date) << 16 | key.crc) * 0x9E3779B1u;
  const uint32_t mixed = word ^ key.time * 0x85EBCA77u;
  // A shift by 32 (a single chain) is not defined on 32 bits.
  return shift_ >= 32 ? 0 : mixed >> shift_;
}

void DupeKeyIndex::build(std::span<const DupeKey> slots) {
  slotCount_ = slots.size();
  made_ = true;
  chained_ = slots.size() < kEnd;
  zeroSlots_ = 0;
  if (!chained_) {
    heads_.clear();
    next_.clear();
    return;
  }
  const unsigned bits = ChainBits(slots.size());
  shift_ = 32 - bits;
  heads_.assign(size_t{1} << bits, kEnd);
  next_.assign(slots.size(), kEnd);
  for (size_t i = slots.size(); i-- > 0;) {
    if (slots[i] == kZeroKey) {
      ++zeroSlots_;
      continue;
    }
    uint16_t& head = heads_[chainOf(slots[i])];
    next_[i] = head;
    head = static_cast<uint16_t>(i);
  }
}

// The ring was changed past the index (a slot set directly): it is made
// again at the next question.
void DupeKeyIndex::forget() { made_ = false; }

bool DupeKeyIndex::holds(std::span<const DupeKey> slots, const DupeKey& key) const {
  if (!chained_ || !madeFor(slots.size())) return std::find(slots.begin(), slots.end(), key) != slots.end();
  if (key == kZeroKey) return zeroSlots_ > 0;
  for (uint16_t at = heads_[chainOf(key)]; at != kEnd; at = next_[at]) {
    if (slots[at] == key) return true;
  }
  return false;
}

void DupeKeyIndex::replace(std::span<const DupeKey> slots, size_t slot, const DupeKey& key) {
  const DupeKey& old = slots[slot];
  if (!chained_ || !madeFor(slots.size()) || old == key) return;
  if (old == kZeroKey) {
    if (zeroSlots_ == 0) return forget();
    --zeroSlots_;
  } else {
    uint16_t* link = &heads_[chainOf(old)];
    while (*link != kEnd && *link != slot) link = &next_[*link];
    if (*link == kEnd) return forget();
    *link = next_[slot];
  }
  if (key == kZeroKey) {
    ++zeroSlots_;
    next_[slot] = kEnd;
    return;
  }
  uint16_t& head = heads_[chainOf(key)];
  next_[slot] = head;
  head = static_cast<uint16_t>(slot);
}

}  // namespace ek
