#include "inbound/message_folder.h"

namespace ek {

// Not built yet: message folders are left as they are.
void ProcessMessageFolder(RunState&, std::string_view) {}

}  // namespace ek
