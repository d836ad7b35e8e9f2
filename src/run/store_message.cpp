#include "run/store_message.h"

#include "dupes/dupe_check.h"
#include "msgbase/stored_message.h"
#include "run/run_end.h"

namespace ek {

bool StoreMessage(RunState& run, const MsgHeader& header, std::string_view text,
                  std::string_view extra, std::string_view directory, uint16_t& counter,
                  std::string_view prefix) {
  switch (WriteStoredMessage(run.host, run.log, header, text, extra, directory, counter, prefix)) {
    case StoreResult::kStored:
      ConfirmPendingDupe(run.dupes);
      return true;
    case StoreResult::kNotCreated:
      ConfirmPendingDupe(run.dupes);
      return false;
    case StoreResult::kWriteFailed:
      break;
  }
  // The message is not stored (its torn file is gone): a later run must not
  // take it for a duplicate.
  TakeBackPendingDupe(run.dupes);
  DiskFullExit(run);
}

}  // namespace ek
