// The files named in a local netmail's subject: attaches become lines of the
// destination's flow file, update and file requests lines of its request
// file.
#pragma once

#include "base/net_address.h"
#include "msgbase/msg_header.h"
#include "outbound/netmail_record.h"

namespace ek {

struct RunState;

enum class NetmailFiles {
  kNone,      // no files to handle: the message is packed as it is
  kAttached,  // the subject now names the files attached (or, none found,
              // is the old subject without FileAttached): pack it
  kRequested, // request lines written, KillSent set: not packed
  kLeft,      // nothing written: the message waits for a later run
};

// Handles the files of a Local message with FileAttached, FileUpdateReq or
// FileRequest for the destination and flavour. A control file that cannot
// be opened is logged and the header left as it is (kNone). With a
// `source`, request lines are recorded before they are written
// (netmail_record.h); when the record cannot be written, nothing is
// (kLeft).
NetmailFiles HandleNetmailFiles(RunState& run, MsgHeader& header, const NetAddress& destination,
                                char flavour, bool show, NetmailSource* source = nullptr);

}  // namespace ek
