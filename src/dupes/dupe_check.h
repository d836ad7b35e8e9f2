// Asking the current record whether a message was seen, and remembering it.
#pragma once

#include "dupes/dupe_database.h"
#include "dupes/message_key.h"

namespace ek {

// Whether some slot of the record holds `key` (an unused slot holds the
// zero key). Makes the record's key index first when it is not made for
// the record's slots.
bool HoldsDupeKey(DupeRecord& record, const DupeKey& key);

// Puts `key` into slot `slot` (below the slot count), keeping the index.
void SetDupeSlot(DupeRecord& record, size_t slot, const DupeKey& key);

enum class DupeAnswer { New, Duplicate };

// Duplicate when the key is in the current record's ring (not checked when
// `scanOnly`: a SCAN-only run stores its own messages without asking);
// otherwise stores it in the next slot of the ring and answers New. A record
// without room for a key stores nothing.
DupeAnswer CheckAndAddDupe(DupeDatabase& db, bool scanOnly, const DupeKey& key);

// The key of the last New answer is kept only once its message is stored:
// ConfirmPendingDupe when it is, TakeBackPendingDupe (the slot as it was)
// when it could not be written whole.
void ConfirmPendingDupe(DupeDatabase& db);
void TakeBackPendingDupe(DupeDatabase& db);

}  // namespace ek
