/*
 * Each step here ends the run itself when it fails, so a caller that gets control back can rely on
 * the loaded data. The main configuration comes first, since the duplicate database is opened with
 * its settings.
 */
#include "driver/load_files.h"

#include "config/areas_reader.h"
#include "config/main_config.h"
#include "driver/node_lock.h"
#include "dupes/dupe_database.h"
#include "msgbase/message_dir.h"
#include "run/run_end.h"

namespace ek {

void LoadMainConfig(RunState& run) {
  LockNode(run);
  ConfigContext ctx = run.configContext();
  if (!ReadMainConfig(ctx)) ExitRun(run, 2);
  Config& cfg = run.cfg;
  cfg.netmailNextMsg = NextMessageNumber(run.host, cfg.netmailDir);
  if (cfg.messageDirs.size() > 1) cfg.badMsgsNextMsg = NextMessageNumber(run.host, cfg.messageDirs[1]);
}

void LoadAreasFile(RunState& run) {
  ConfigContext ctx = run.configContext();
  if (!ReadAreasFile(ctx, run.areas)) ExitRun(run, 2);
}

void LoadDupeDatabase(RunState& run) {
  switch (OpenDupeDatabase(run.host, run.log, run.cfg, run.dupes)) {
    case DupeOpenResult::kOpened:
      return;
    case DupeOpenResult::kFatal:
      // ExitRun does not return, so control cannot fall into the next case.
      ExitRun(run, 2);
    case DupeOpenResult::kDiskFull:
      DiskFullExit(run);
  }
}

}  // namespace ek
