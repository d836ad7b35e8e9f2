/*
 * Polls for an exclusive lock on the configuration file and leaves it with the run.
 */
#include "driver/node_lock.h"

#include "base/format.h"
#include "run/run_end.h"

namespace ek {

namespace {
constexpr unsigned kRetryMilliseconds = 200;
}

void LockNode(RunState& run) {
  if (run.nodeLock) return;  // a second lock on the same file would wait for this one
  const std::string& name = run.opt.configFileName;
  std::unique_ptr<File> file = run.host.open(name, OpenMode::ReadOrdinary);
  if (!file) return;
  LockResult lock = file->tryLock();
  if (lock == LockResult::kBusy) {
    if (run.opt.verbose) run.host.print(Format("Waiting for the other run working with '%s'\n", name.c_str()));
    // The break is checked before each pause, so a waiting run can still be stopped.
    while ((lock = file->tryLock()) == LockResult::kBusy) {
      CheckBreak(run);
      run.host.sleepMilliseconds(kRetryMilliseconds);
    }
  }
  // Moving the file into the run keeps it open; a local one would close on return.
  if (lock == LockResult::kLocked) run.nodeLock = std::move(file);
}

}  // namespace ek
