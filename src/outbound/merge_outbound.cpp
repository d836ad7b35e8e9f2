#include "outbound/merge_outbound.h"

namespace ek {

// Not built yet: nothing is moved.
bool MergeOutboundFile(RunState&, std::string_view, std::string_view) { return false; }

}  // namespace ek
