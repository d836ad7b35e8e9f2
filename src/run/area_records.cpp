#include "dupes/dupe_area.h"
#include "run/area_records.h"

#include "base/tag_crc.h"
#include "dupes/dupe_database.h"
#include "msgbase/high_water_mark.h"
#include "run/run_end.h"

namespace ek {

namespace {

// No area directory to keep 1.MSG in, or a toss-only run, which never scans.
bool MarksUnused(const RunState& run) {
  return run.areas.current.directory.empty() || run.opt.runMode == kModeToss;
}

// The kept marks of the current area, placed at its first visit; null when
// no entry of the area table is current.
KeptHighWaterMark* KeptOfCurrent(RunState& run) {
  const int index = run.areas.current.index;
  if (index < 0 || static_cast<size_t>(index) >= run.areas.table.size()) return nullptr;
  KeptHighWaterMarks& kept = run.keptMarks;
  if (kept.ofArea.size() < run.areas.table.size()) kept.ofArea.resize(run.areas.table.size(), -1);
  int& slot = kept.ofArea[static_cast<size_t>(index)];
  if (slot < 0) {
    const std::string& directory = run.areas.current.directory;
    auto [it, added] = kept.byHostDirectory.try_emplace(run.host.hostPath(directory), kept.marks.size());
    if (added) {
      kept.marks.emplace_back();
      kept.marks.back().directory = directory;
    }
    slot = static_cast<int>(it->second);
  }
  return &kept.marks[static_cast<size_t>(slot)];
}

}  // namespace

void ReadHighWaterMark(RunState& run) {
  if (MarksUnused(run)) return;
  KeptHighWaterMark* kept = KeptOfCurrent(run);
  if (kept && kept->known) {
    RestoreHighWaterMark(*kept, run.opt.highWaterMarkNumber, run.hwm);
    return;
  }
  const bool read =
      LoadHighWaterMark(run.host, run.areas.current.directory, run.opt.highWaterMarkNumber, run.hwm);
  if (!kept) return;
  kept->known = true;
  kept->onDisk = read;
  kept->mark1 = run.hwm.mark1;
  kept->mark2 = run.hwm.mark2;
}

void LeaveHighWaterMark(RunState& run) {
  if (MarksUnused(run) || !run.hwm.loaded) return;
  KeptHighWaterMark* kept = KeptOfCurrent(run);
  if (!kept || !kept->known) {
    StoreHighWaterMark(run.host, run.log, run.cfg.opusDate, run.areas.current.directory, run.hwm);
    return;
  }
  if (!KeepHighWaterMark(run.hwm, *kept)) return;
  if (run.keptMarks.writeThrough || !kept->onDisk) {
    WriteKeptHighWaterMark(run.host, run.log, run.cfg.opusDate, *kept);
  }
}

void SaveHighWaterMark(RunState& run) {
  LeaveHighWaterMark(run);
  WriteKeptHighWaterMarks(run);
}

void WriteKeptHighWaterMarks(RunState& run) {
  for (KeptHighWaterMark& kept : run.keptMarks.marks) {
    if (kept.unwritten) WriteKeptHighWaterMark(run.host, run.log, run.cfg.opusDate, kept);
  }
}

void SelectDupeArea(RunState& run, std::string_view tag) { SelectDupeArea(run, tag, TagCrc16(tag)); }

void SelectDupeArea(RunState& run, std::string_view tag, uint16_t areaKey) {
  if (!run.dupes.file) return;
  ReadHighWaterMark(run);
  // The slot of the current area's record is kept with its entry of the
  // area table; without a current entry the record is looked for.
  const int index = run.areas.current.index;
  uint16_t unknown = kDupeMaxAreas;
  uint16_t& foundSlot = index >= 0 && static_cast<size_t>(index) < run.areas.table.size()
                            ? run.areas.table[static_cast<size_t>(index)].dupeSlot
                            : unknown;
  if (!SelectDupeRecord(run.dupes, run.log, run.cfg.dupes, tag, areaKey, foundSlot)) DiskFullExit(run);
}

void LeaveDupeArea(RunState& run) {
  DupeDatabase& db = run.dupes;
  if (!db.file || !db.selected) return;
  db.selected = false;
  LeaveHighWaterMark(run);
  if (!KeepDupeRecord(db)) DiskFullExit(run);
}

void SaveDupeArea(RunState& run) {
  LeaveDupeArea(run);
  // The marks first: a full disk met by the duplicate file stops the run
  // without coming back here.
  WriteKeptHighWaterMarks(run);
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
