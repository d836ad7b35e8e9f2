// Placeholder until the duplicate database lands.
#include "inbound/dupe_database.h"

namespace ek {

void OpenDupeDatabase(RunState&) {}
void SelectDupeArea(RunState&, std::string_view) {}
void SaveDupeArea(RunState&) {}
void CloseDupeDatabase(RunState&) {}

}  // namespace ek
