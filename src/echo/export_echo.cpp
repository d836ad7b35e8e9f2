#include "echo/export_echo.h"

#include <string>

#include "driver/log.h"
#include "driver/run_state.h"
#include "msgbase/high_water_mark.h"
#include "msgbase/stored_message.h"

namespace ek {

// Not built yet: the message is stored in the area as a toss alone stores it
// (nothing is forwarded; a passthrough area stores nothing). The high water
// mark moves past it, so that it is not exported as a local message.
bool ExportEchoMessage(RunState& run, char* text, size_t, std::string_view tag,
                       MsgHeader& header) {
  CurrentArea& area = run.areas.current;
  if (area.index < 0) return true;
  if (area.passthrough) {
    Progress(run, std::string(tag) + " -=> Passthrough  \n");
    return true;
  }
  ++run.hwm.value;
  Progress(run, std::string(tag) + " -=> ");
  bool stored = WriteStoredMessage(run, header, text, "", area.directory,
                                   run.areas.table[static_cast<size_t>(area.index)].nextMessage, "");
  Progress(run, "\n");
  return stored;
}

}  // namespace ek
