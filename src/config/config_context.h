// What the readers of the configuration files work on: the host to read
// through, the log for their warnings, and the settings they fill in.
#pragma once

#include "config/config.h"
#include "config/run_options.h"
#include "log/log.h"
#include "platform/host.h"

namespace ek {

struct ConfigContext {
  Host& host;
  Log& log;
  Config& cfg;
  RunOptions& opt;
};

}  // namespace ek
