// The stored state of the current area: its duplicate record and its high
// water mark, read when an area becomes current and written back when it
// stops being current, when the run ends and when it stops early.
#pragma once

#include <string_view>

#include "run/run_state.h"

namespace ek {

// Loads the marks of the current area's 1.MSG (both 1 when it cannot be
// read). Does nothing when the current area has no directory or the run is
// TOSS without SCAN.
void ReadHighWaterMark(RunState& run);

// Stores the current mark into the current area's 1.MSG when it moved since
// it was read. Same exclusions; does nothing unless loaded.
void SaveHighWaterMark(RunState& run);

// Reads the high water mark, then makes the record of `tag` (the current
// area's tag) the current duplicate record. Nothing while the database is
// off.
void SelectDupeArea(RunState& run, std::string_view tag);

// When the current area leaves (another one becomes current): saves the
// high water mark and keeps the keys stored since the area was selected.
// Nothing is written to the duplicate file here.
void LeaveDupeArea(RunState& run);

// LeaveDupeArea, then writes every changed duplicate record and the header
// to the file: at the end of each packet and folder, of the run, and on the
// stops. A short write ends the run through DiskFullExit.
void SaveDupeArea(RunState& run);

// SaveDupeArea, then closes the duplicate file; the database is off after.
void CloseDupeDatabase(RunState& run);

}  // namespace ek
