// Writing the new SEEN-BY and PATH lines back into a scanned local message.
#pragma once

#include <string_view>

#include "msgbase/msg_header.h"

namespace ek {

struct RunState;

// The scanned message's file is open (run.echo.scannedFile) and `text` is
// its text, now ending with the origin line; text and `trailer` hold no
// NUL. When the file is longer than
// header, text, trailer and NUL, or the scan added the origin line, or the
// message is Local, the whole message is written again with the Local bit
// cleared in the written header; otherwise only the trailer and its NUL go
// over the old lines after the text. The whole message is written before
// the file is cut to its new length, so it is never found empty. A short
// write ends the run through DiskFullExit.
//
// The write itself waits: what it replaces is recorded in the outbound
// progress record first, in one write for a batch of messages (their files
// stay open meanwhile), so that a run ending before their copies are sent
// has them undone (outbound/outbound_journal.h).
void RewriteScannedMessage(RunState& run, const MsgHeader& header, std::string_view text,
                           std::string_view trailer);

// The scanned message gets `header` with its write back (one made for the
// header alone when it has none), recorded and waiting as that is.
void RewriteScannedHeader(RunState& run, const MsgHeader& header);

// The scan is done with the current message: its write back, if any, is
// kept with its file (and the kept ones are written when there are many).
void KeepScannedRewrite(RunState& run);

// Records what the kept writes back replace, then makes them. Before the
// outbound writes are confirmed, and whenever the files are wanted again.
void WriteScannedMessages(RunState& run);

}  // namespace ek
