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

// The current area stops being current: its marks are kept in memory (see
// KeptHighWaterMarks), a moved mark to be written at the next save. Same
// exclusions; does nothing unless loaded.
void LeaveHighWaterMark(RunState& run);

// LeaveHighWaterMark, then writes every kept mark that moved into its
// area's 1.MSG.
void SaveHighWaterMark(RunState& run);

// Writes every kept mark that moved (of the areas that were current
// before), leaving the current one as it is.
void WriteKeptHighWaterMarks(RunState& run);

// Reads the high water mark, then makes the record of `tag` (the current
// area's tag) the current duplicate record. Nothing while the database is
// off.
void SelectDupeArea(RunState& run, std::string_view tag);
// The same with the tag's TagCrc16 known already.
void SelectDupeArea(RunState& run, std::string_view tag, uint16_t areaKey);

// When the current area leaves (another one becomes current): keeps the
// high water mark and the keys stored since the area was selected. Nothing
// is written here.
void LeaveDupeArea(RunState& run);

// LeaveDupeArea, then writes the kept high water marks that moved and every
// changed duplicate record and the header to the file: at the end of each
// packet and folder, of the run, and on the stops. A short write ends the
// run through DiskFullExit.
void SaveDupeArea(RunState& run);

// SaveDupeArea, then closes the duplicate file; the database is off after.
void CloseDupeDatabase(RunState& run);

}  // namespace ek
