#include "dupes/dupe_area.h"
#include "run/area_records.h"

#include "dupes/dupe_database.h"
#include "msgbase/high_water_mark.h"
#include "run/run_end.h"

namespace ek {

namespace {

// No area directory to keep 1.MSG in, or a toss-only run, which never scans.
bool MarksUnused(const RunState& run) {
  return run.areas.current.directory.empty() || run.opt.runMode == kModeToss;
}

}  // namespace

void ReadHighWaterMark(RunState& run) {
  if (MarksUnused(run)) return;
  LoadHighWaterMark(run.host, run.areas.current.directory, run.opt.highWaterMarkNumber, run.hwm);
}

void SaveHighWaterMark(RunState& run) {
  if (MarksUnused(run)) return;
  StoreHighWaterMark(run.host, run.log, run.cfg.opusDate, run.areas.current.directory, run.hwm);
}

void SelectDupeArea(RunState& run, std::string_view tag) {
  if (!run.dupes.file) return;
  ReadHighWaterMark(run);
  if (!SelectDupeRecord(run.dupes, run.log, run.cfg.dupes, tag)) DiskFullExit(run);
}

void LeaveDupeArea(RunState& run) {
  DupeDatabase& db = run.dupes;
  if (!db.file || !db.selected) return;
  db.selected = false;
  SaveHighWaterMark(run);
  if (!KeepDupeRecord(db)) DiskFullExit(run);
}

void SaveDupeArea(RunState& run) {
  LeaveDupeArea(run);
  if (!FlushDupeDatabase(run.dupes)) DiskFullExit(run);
}

void CloseDupeDatabase(RunState& run) {
  DupeDatabase& db = run.dupes;
  if (!db.file) return;
  SaveDupeArea(run);
  db.file->close();
  db.file.reset();
}

}  // namespace ek
