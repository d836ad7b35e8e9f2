// An index of the keys a duplicate record's ring holds, kept beside the
// record in memory (never written): the slots are chained by a hash of
// their keys, so that asking whether a key is held walks the few slots of
// its chain, not every slot of the ring. Slots holding the zero key (the
// unused ones) are only counted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "dupes/message_key.h"

namespace ek {

class DupeKeyIndex {
 public:
  // Whether the index was made for a ring of `slotCount` slots.
  bool madeFor(size_t slotCount) const { return made_ && slotCount_ == slotCount; }

  // Indexes every slot of the ring. A ring of 65535 slots or more (more
  // than a record can have) is searched slot by slot instead.
  void build(std::span<const DupeKey> slots);

  // Whether some slot of the ring holds `key` (slot by slot while the
  // index is not made for the ring).
  bool holds(std::span<const DupeKey> slots, const DupeKey& key) const;

  // Slot `slot` of the ring (which holds its old key still) is about to
  // hold `key`. A change the index cannot follow (the ring was changed
  // past it) leaves it to be made again.
  void replace(std::span<const DupeKey> slots, size_t slot, const DupeKey& key);

  // The memory the index takes for a ring of `slotCount` slots.
  static size_t BytesFor(size_t slotCount);

 private:
  static constexpr uint16_t kEnd = 0xFFFF;
  size_t chainOf(const DupeKey& key) const;
  void forget();

  std::vector<uint16_t> heads_;  // first slot of each chain, or kEnd
  std::vector<uint16_t> next_;   // per slot: the next slot of its chain, or kEnd
  size_t zeroSlots_ = 0;
  size_t slotCount_ = 0;
  unsigned shift_ = 32;
  bool made_ = false;    // built for slotCount_ slots
  bool chained_ = false; // the chains hold every slot (else: searched slot by slot)
};

}  // namespace ek
