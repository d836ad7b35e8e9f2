// Writing the new SEEN-BY and PATH lines back into a scanned local message.
#pragma once

#include <string_view>

#include "msgbase/msg_header.h"

namespace ek {

struct RunState;

// The scanned message's file is open (run.echo.scannedFile) and `text` is
// its text, now ending with the origin line. When the file is longer than
// header, text, trailer and NUL, or the scan added the origin line, or the
// message is Local, the whole message is written again with the Local bit
// cleared in the written header; otherwise only the trailer and its NUL go
// over the old lines after the text. The whole message is written before
// the file is cut to its new length, so it is never found empty. A short
// write ends the run through DiskFullExit.
void RewriteScannedMessage(RunState& run, const MsgHeader& header, std::string_view text,
                           std::string_view trailer);

}  // namespace ek
