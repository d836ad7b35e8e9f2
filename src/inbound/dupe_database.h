// The duplicate database. (Filled in with the duplicate database.)
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/host.h"

namespace ek {

struct RunState;

struct DupeDatabase {
  std::unique_ptr<File> file;  // none: database off
};

void OpenDupeDatabase(RunState& run);
void SelectDupeArea(RunState& run, std::string_view tag);
void SaveDupeArea(RunState& run);
void CloseDupeDatabase(RunState& run);

}  // namespace ek
