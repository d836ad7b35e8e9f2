#include "exec/temp_dir.h"

#include <optional>

#include "run/run_state.h"
#include "exec/locate.h"

namespace ek {

bool FindTempDirectory(RunState& run, std::string& directory) {
  const std::optional<std::string> candidates[] = {
      run.host.getEnv("TMP"), run.host.getEnv("TEMP"), std::string(".\\"), std::string("\\")};
  for (const auto& candidate : candidates) {
    if (!candidate || candidate->empty()) continue;
    std::string full;
    int16_t word = LocateFile(run, *candidate, full);
    if (word < 0) continue;
    if ((word & kLocIsDirectory) && !(word & kLocReadOnly)) {
      directory = full;
      return true;
    }
  }
  return false;
}

}  // namespace ek
