// Putting the outbound in order after a run that ended with an outbound
// change in hand (pack_journal.h). Runs before anything else of a run
// writes into the outbound.
#pragma once

namespace ek {

struct RunState;

// Undoes or completes each change the journal records, the last first, and
// deletes the journal. Nothing when there is none.
void RecoverPackJournal(RunState& run);

}  // namespace ek
