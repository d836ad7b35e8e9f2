#include "outbound/netmail_packer.h"

namespace ek {

// Not built yet: every message is left for a later run.
bool PackNetmailMessage(RunState&, MsgHeader&, std::string_view, std::string_view,
                        const NetAddress&, const NetAddress&, char, std::string_view, bool) {
  return false;
}

}  // namespace ek
