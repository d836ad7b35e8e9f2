// Asking the current record whether a message was seen, and remembering it.
#pragma once

#include "dupes/dupe_database.h"
#include "dupes/message_key.h"

namespace ek {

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
