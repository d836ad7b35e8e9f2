#include "echo/export_echo.h"

#include <string>

#include "log/log.h"
#include "run/run_state.h"
#include "msgbase/high_water_mark.h"
#include "run/store_message.h"

namespace ek {

// Not built yet: the message is stored in the area as a toss alone stores it,
// and nothing is forwarded. A passthrough area keeps no messages, so until
// forwarding exists its message is kept whole, area line included, in the
// first bad-message directory rather than lost. The high water mark moves
// past a stored message, so that it is not exported as a local message.
bool ExportEchoMessage(RunState& run, char* text, size_t, std::string_view tag,
                       MsgHeader& header) {
  CurrentArea& area = run.areas.current;
  if (area.index < 0) return true;
  if (area.passthrough) {
    if (run.cfg.messageDirs.size() < 2 || run.cfg.messageDirs[1].empty()) return true;
    Progress(run.log, std::string(tag) + " -=> Bad_Msgs ");
    const std::string areaLine = "AREA:" + std::string(tag) + "\r";
    bool stored = StoreMessage(run, header, text, "", run.cfg.messageDirs[1],
                                     run.cfg.badMsgsNextMsg, areaLine);
    Progress(run.log, "\n");
    return stored;
  }
  ++run.hwm.value;
  Progress(run.log, std::string(tag) + " -=> ");
  bool stored = StoreMessage(run, header, text, "", area.directory,
                                   run.areas.table[static_cast<size_t>(area.index)].nextMessage, "");
  Progress(run.log, "\n");
  return stored;
}

}  // namespace ek
