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

// StoreMessage, telling a message written now from one that, on resuming a
// packet, the run that ended had stored already (found, not written again).
enum class Stored { kNot, kWritten, kFound };
Stored StoreOrFindMessage(RunState& run, const MsgHeader& header, std::string_view text,
                          std::string_view extra, std::string_view directory, uint16_t& counter,
                          std::string_view prefix = {});

}  // namespace ek
