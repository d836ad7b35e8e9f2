/*
 * Looks up candidate directories in order of preference and stops at the first usable one;
 * `directory` stays untouched when none fits.
 */
#include "exec/temp_dir.h"

#include <optional>

#include "platform/host.h"
#include "exec/locate.h"

namespace ek {

bool FindTempDirectory(Host& host, std::string& directory) {
  const std::optional<std::string> candidates[] = {
      host.getEnv("TMP"), host.getEnv("TEMP"), std::string(".\\"), std::string("\\")};
  for (const auto& candidate : candidates) {
    if (!candidate || candidate->empty()) continue;
    std::string full;
    int16_t word = LocateFile(host, *candidate, full);
    // Must precede the flag tests: a negative number has high bits set that could pass for flags.
    if (word < 0) continue;
    if ((word & kLocIsDirectory) && !(word & kLocReadOnly)) {
      directory = full;
      return true;
    }
  }
  return false;
}

}  // namespace ek
