// Processing a folder of stored messages: the netmail and bad-message folders.
#pragma once

#include <string_view>

namespace ek {

struct RunState;

// Processes every stored message of the folder.
void ProcessMessageFolder(RunState& run, std::string_view folder);

}  // namespace ek
