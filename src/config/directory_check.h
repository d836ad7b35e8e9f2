// The configured directories a run needs, checked once at its start, so that
// a typo in the configuration shows in the log instead of mail piling up
// unseen. The run goes on whatever the check finds.
#pragma once

#include "config/config.h"
#include "log/log.h"
#include "platform/host.h"

namespace ek {

struct DirectoryNeeds {
  bool inbound = false;   // netfile directories (toss, unpack)
  bool netmail = false;   // netmail (toss, pack)
  bool badMsgs = false;   // bad_msgs (toss)
  bool outbound = false;  // outbound (toss, scan, pack)
};

// For each needed directory that is missing or no directory, one log line
// "!Warning: Can't use the <keyword> directory '<path>'; <reason>". Returns
// the number of such lines.
int LogUnusableDirectories(Host& host, Log& log, const Config& cfg, const DirectoryNeeds& needs);

}  // namespace ek
