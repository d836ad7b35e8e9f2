#include "run/store_message.h"

#include "dupes/dupe_check.h"
#include "msgbase/message_dir.h"
#include "msgbase/stored_message.h"
#include "run/run_end.h"
#include "run/toss_journal.h"

namespace ek {

namespace {

// The message whose store the journal holds in doubt, when it is the one in
// hand: whether the run that ended stored it whole (a copy cut short is
// deleted here).
bool StoredByTheLastRun(RunState& run, const MsgHeader& header, std::string_view text,
                        std::string_view extra, std::string_view prefix) {
  TossJournal& journal = run.journal;
  if (!journal.doubtful || journal.offset != journal.doubt.offset) return false;
  journal.doubtful = false;
  return FindStoredCopy(run.host, run.log, journal.doubt.directory, journal.doubt.number,
                        StoredMessageBytes(header, text, extra, prefix)) == StoredCopy::kWhole;
}

}  // namespace

bool StoreMessage(RunState& run, const MsgHeader& header, std::string_view text,
                  std::string_view extra, std::string_view directory, uint16_t& counter,
                  std::string_view prefix) {
  if (StoredByTheLastRun(run, header, text, extra, prefix)) {
    ConfirmPendingDupe(run.dupes);
    return true;
  }
  if (counter == 0) counter = NextMessageNumber(run.host, directory);
  // The journal names the message before its file exists, so that a run
  // ending in between leaves no doubt the next one cannot settle.
  if (JournalBeforeStore(run, directory, counter)) {
    switch (WriteStoredMessage(run.host, run.log, header, text, extra, directory, counter, prefix)) {
      case StoreResult::kStored:
        ConfirmPendingDupe(run.dupes);
        return true;
      case StoreResult::kNotCreated:
        // Not stored: the message stays in its packet, which is kept, and a
        // later toss of it must not take it for a duplicate.
        TakeBackPendingDupe(run.dupes);
        JournalStoreFailed(run);
        return false;
      case StoreResult::kWriteFailed:
        break;
    }
  }
  // The message is not stored (its torn file is gone): a later run must not
  // take it for a duplicate.
  TakeBackPendingDupe(run.dupes);
  DiskFullExit(run);
}

}  // namespace ek
