#include "outbound/attach_message.h"

namespace ek {

// Not built yet: no message is written.
bool CreateAttachMessage(RunState&, int16_t, int16_t, int16_t, std::string_view, uint16_t, char,
                         std::string_view, std::optional<std::string_view>) {
  return false;
}

}  // namespace ek
