// A netmail message of a folder written into the outbound, under the
// change record (pack_journal.h): the write onto its packet (or its lines
// onto a request file) and its Sent mark or deletion belong together, so
// that a run ending between them does not have the next run send it again.
#pragma once

#include <cstdint>
#include <string>

namespace ek {

struct RunState;
struct PackRecord;

// The message file a netmail is packed from, and its record while one is
// in hand.
struct NetmailSource {
  std::string path;
  int64_t mark = -1;  // where its record begins; -1: none in hand
};

// Records, before the message's first byte goes onto `target` (now
// `length` bytes long), that a later run is to cut it back to that length
// unless the message was marked Sent or deleted. False (logged) when the
// record could not be written: the message is then left for a later run.
bool RecordNetmailWrite(RunState& run, NetmailSource& source, const std::string& target, int64_t length);

// The message is marked Sent or deleted: its record goes.
void EndNetmailWrite(RunState& run, NetmailSource& source);

// What an earlier run left of a record: the target cut back (a packet gets
// its end mark again) when the message file is still there without Sent.
// Only packets (".?UT") and request files (".REQ") are touched.
void UndoNetmailWrite(RunState& run, const PackRecord& record);

}  // namespace ek
