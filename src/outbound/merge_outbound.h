// Moving one outbound file under another name, appending when the name is
// taken: outbound files are never replaced.
#pragma once

#include <string_view>

namespace ek {

struct RunState;
struct PackRecord;

// Afterwards the source's content is under the target name. A rename comes
// first; when the target exists, the source is appended to it: a packet
// onto a non-empty packet keeps the target's header and a single end mark
// (the source's header is left out, the target's end mark overwritten), a
// flow file (a name ending in "O") keeps every line of both. The source is
// deleted after a complete copy. A failed copy keeps the source and puts the
// target back as it was (a target the copy made goes). The append is
// recorded (pack_journal.h) while it is in hand. Returns false after a
// failed copy; a source or target that cannot be opened logs "!Can't open
// .OUT file" and ends the run with exit code 2.
bool MergeOutboundFile(RunState& run, std::string_view source, std::string_view target);

// An append an earlier run recorded and left: when its source is still
// there, the target is cut back to its length before (with its end mark, a
// packet's) or, when the append made it, removed; the source stays.
void UndoAppend(RunState& run, const PackRecord& record);

}  // namespace ek
