/*
 * Lets the first configured entry for the sender's net and node decide; later entries for that
 * node are not consulted.
 */
#include "inbound/packet_password.h"

#include "base/ascii.h"
#include "run/run_state.h"

namespace ek {

namespace {


}  // namespace

bool CheckPacketPassword(const RunState& run, int16_t, int16_t net, int16_t node,
                         const std::array<char, 8>& password) {
  for (const PasswordEntry& entry : run.cfg.passwords) {
    if (entry.address.net != net || entry.address.node != node) continue;
    for (size_t i = 0; i < password.size(); ++i) {
      // Past the entry's end a NUL is wanted: "AB" matches "ab" plus NUL, not "abc".
      char want = i < entry.password.size() ? entry.password[i] : '\0';
      if (AsciiLower(want) != AsciiLower(password[i])) return false;
      if (want == '\0') break;
    }
    return true;
  }
  return true;
}

}  // namespace ek
