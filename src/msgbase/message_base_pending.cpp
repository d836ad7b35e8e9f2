// Placeholder until the message base lands.
#include "driver/run_state.h"
#include "msgbase/disk_full.h"
#include "msgbase/high_water_mark.h"
#include "msgbase/message_dir.h"

namespace ek {

uint16_t NextMessageNumber(RunState&, std::string_view) { return 1; }
void ReadHighWaterMark(RunState&) {}
void SaveHighWaterMark(RunState&) {}
void DiskFullExit(RunState& run) { run.host.exitProcess(3); }

}  // namespace ek
