/*
 * Asks the host about each directory the run needs and logs those it cannot use, counting the
 * lines. Nothing is created or changed.
 */
#include "config/directory_check.h"

#include <string>

namespace ek {

namespace {

// An empty path passes as usable, so a setting left out gives no warning.
bool Usable(Host& host, Log& log, const char* keyword, const std::string& directory) {
  if (directory.empty() || host.isDirectory(directory)) return true;
  std::string reason = host.lastErrorText();
  LogMessage(log, Format("!Warning: Can't use the %s directory '%s'; %s", keyword, directory.c_str(),
                         reason.c_str()));
  return false;
}

}  // namespace

int LogUnusableDirectories(Host& host, Log& log, const Config& cfg, const DirectoryNeeds& needs) {
  int lines = 0;
  auto check = [&](const char* keyword, const std::string& directory) {
    if (!Usable(host, log, keyword, directory)) ++lines;
  };
  if (needs.inbound) {
    for (const InboundDir& in : cfg.inbound) check("netfile", in.directory);
  }
  if (needs.netmail) check("netmail", cfg.netmailDir);
  if (needs.badMsgs) {
    // Starts at 1 because entry 0 is the netmail directory, which has its own check above.
    for (size_t i = 1; i < cfg.messageDirs.size(); ++i) check("bad_msgs", cfg.messageDirs[i]);
  }
  if (needs.outbound) {
    for (const OutboundArea& out : cfg.outbound) check("outbound", out.directory);
  }
  return lines;
}

}  // namespace ek
