// Storing a message as the run does it: the next numbered file of a
// directory, and a short write (a full disk) stops the run.
#pragma once

#include <cstdint>
#include <string_view>

#include "msgbase/msg_header.h"
#include "run/run_state.h"

namespace ek {

// WriteStoredMessage with the run's host and log. True when stored, false
// when no file could be created (logged); a short write ends the run
// through DiskFullExit.
bool StoreMessage(RunState& run, const MsgHeader& header, std::string_view text,
                  std::string_view extra, std::string_view directory, uint16_t& counter,
                  std::string_view prefix = {});

// On resuming a packet, for an echomail message its area's duplicate
// record already knows: whether the run that ended stored it into
// `directory` as `text` (only its key then reached the duplicate file);
// `counter` as for StoreMessage.
bool StoredBeforeTheEnd(RunState& run, const MsgHeader& header, std::string_view text,
                        std::string_view directory, uint16_t& counter);

}  // namespace ek
