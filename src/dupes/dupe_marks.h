// A byte per key slot of a duplicate record, hashed from the key the slot
// holds, kept beside the record in memory (never written): asking whether
// a key is held then compares only the few slots whose byte matches, not
// every slot of the ring.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dupes/dupe_file_format.h"
#include "dupes/message_key.h"

namespace ek {

uint8_t DupeMark(const DupeKey& key);

// Whether some slot of the record holds `key` (an unused slot holds the
// zero key). Makes the marks first when they are not one per slot.
bool HoldsDupeKey(DupeRecord& record, const DupeKey& key);

// Puts `key` into slot `slot` (below the slot count) with its mark.
void SetDupeSlot(DupeRecord& record, size_t slot, const DupeKey& key);

}  // namespace ek
