// Placeholder until the packet tosser lands.
#include "inbound/packet_directory.h"

namespace ek {

bool PickOldestFile(RunState&, std::string_view, const std::vector<std::string_view>&, size_t,
                    PickedFile&) {
  return false;
}
int TossPacketDirectory(RunState&, std::string_view) { return 0; }
void MoveBadBundle(RunState&, std::string_view, std::string_view, std::string_view) {}

}  // namespace ek
