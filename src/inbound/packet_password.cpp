#include "inbound/packet_password.h"

#include "run/run_state.h"

namespace ek {

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool CheckPacketPassword(const RunState& run, int16_t, int16_t net, int16_t node,
                         const std::array<char, 8>& password) {
  for (const PasswordEntry& entry : run.cfg.passwords) {
    if (entry.address.net != net || entry.address.node != node) continue;
    for (size_t i = 0; i < password.size(); ++i) {
      char want = i < entry.password.size() ? entry.password[i] : '\0';
      if (Lower(want) != Lower(password[i])) return false;
      if (want == '\0') break;
    }
    return true;
  }
  return true;
}

}  // namespace ek
