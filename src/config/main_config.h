// Reading the main configuration file into Config.
#pragma once

namespace ek {

struct ConfigContext;

// Reads the file named in RunOptions, opens the status log when it is named,
// and runs the end checks. False when the run cannot go on (the reason is
// already on the console or in the log): the caller ends it with code 2.
bool ReadMainConfig(ConfigContext& ctx);

}  // namespace ek
