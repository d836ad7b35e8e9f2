#include "run/store_message.h"

#include "dupes/dupe_check.h"
#include "msgbase/message_dir.h"
#include "msgbase/stored_message.h"
#include "run/run_end.h"
#include "run/toss_journal.h"

namespace ek {

namespace {

// The message in hand as the run that ended stored it, when the journal
// finds it: the caller's counter is moved past it.
bool StoredByTheLastRun(RunState& run, const MsgHeader& header, std::string_view text,
                        std::string_view extra, std::string_view directory, uint16_t& counter,
                        std::string_view prefix) {
  if (!run.journal.settling) return false;
  const std::optional<uint16_t> found =
      FindJournalledCopy(run, directory, StoredMessageBytes(header, text, extra, prefix));
  if (!found) return false;
  const uint16_t next = static_cast<uint16_t>(*found + 1);
  if (counter != 0 && counter <= *found) counter = next;
  JournalStored(run, next);
  return true;
}

}  // namespace

bool StoreMessage(RunState& run, const MsgHeader& header, std::string_view text,
                  std::string_view extra, std::string_view directory, uint16_t& counter,
                  std::string_view prefix) {
  return StoreOrFindMessage(run, header, text, extra, directory, counter, prefix) != Stored::kNot;
}

Stored StoreOrFindMessage(RunState& run, const MsgHeader& header, std::string_view text,
                          std::string_view extra, std::string_view directory, uint16_t& counter,
                          std::string_view prefix) {
  if (StoredByTheLastRun(run, header, text, extra, directory, counter, prefix)) {
    ConfirmPendingDupe(run.dupes);
    return Stored::kFound;
  }
  if (counter == 0) counter = NextMessageNumber(run.host, directory);
  // A store whose file the outbound progress record must know of first
  // (the toss of a message folder), so that a run ending before its copies
  // are confirmed has it deleted.
  const auto beforeStore = run.outJournal.beforeStore;
  if (beforeStore && counter != 0 &&
      !beforeStore(run, directory, counter, StoredMessageBytes(header, text, extra, prefix))) {
    TakeBackPendingDupe(run.dupes);
    DiskFullExit(run);
  }
  // The journal knows where the message goes before its file exists, so
  // that a run ending in between leaves no doubt the next one cannot settle.
  if (JournalBeforeStore(run, directory, counter)) {
    switch (WriteStoredMessage(run.host, run.log, header, text, extra, directory, counter, prefix)) {
      case StoreResult::kStored:
        JournalStored(run, counter);
        ConfirmPendingDupe(run.dupes);
        return Stored::kWritten;
      case StoreResult::kNotCreated:
        // Not stored: the message stays in its packet, which is kept, and a
        // later toss of it must not take it for a duplicate.
        TakeBackPendingDupe(run.dupes);
        JournalStoreFailed(run);
        return Stored::kNot;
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
