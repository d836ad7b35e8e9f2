/*
 * Creates and deletes an empty marker file in the flags directory; both operations take its path
 * from one helper, and an empty path makes them do nothing.
 */
#include "netmail/inbound_flag.h"

#include <memory>

#include "base/format.h"
#include "base/path_text.h"
#include "run/run_state.h"

namespace ek {

std::string InboundFlagPath(const RunState& run) {
  if (run.cfg.flagsDir.empty()) return {};
  return JoinPath(run.log.pathForm, run.cfg.flagsDir, "INMAIL.$$$");
}

void RaiseInboundFlag(RunState& run) {
  const std::string path = InboundFlagPath(run);
  if (path.empty()) return;
  std::unique_ptr<File> file = run.host.open(path, OpenMode::Create);
  if (!file) {
    run.host.print(Format("Unable to create '%s'\n", path.c_str()));
    return;
  }
  // Nothing is written, as the file's existence is the whole signal.
  file->close();
}

void LowerInboundFlag(RunState& run) {
  const std::string path = InboundFlagPath(run);
  if (!path.empty()) run.host.remove(path);
}

}  // namespace ek
