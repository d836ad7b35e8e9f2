// Placeholder until bundle unpacking lands.
#include "inbound/bundles.h"

namespace ek {

void UnpackBundles(RunState&) {}
int UnpackArchive(RunState&, std::string_view) { return -1; }

}  // namespace ek
