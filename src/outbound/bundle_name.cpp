/*
 * Computes the varying parts of a bundle name: the address stem and the sequence character.
 */
#include "outbound/bundle_name.h"

#include <cstdint>

#include "base/format.h"

namespace ek {

std::string BundleStem(const NetAddress& own, const NetAddress& destination) {
  // The cast wraps a negative difference: 105 - 106 gives ffff.
  const auto net = static_cast<uint16_t>(own.net - destination.net);
  const auto node = static_cast<uint16_t>(own.node - destination.node);
  return Format("%04x%04x", net, node);
}

bool IsSequenceCharacter(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char NextSequenceCharacter(char current, bool newArchiveExt) {
  const int next = current + 1;
  if (newArchiveExt) {
    // After '9' comes ':' in ASCII, so the gap before 'A' is jumped.
    if (next > '9' && next < 'A') return 'A';
    return next > 'Z' ? '0' : static_cast<char>(next);
  }
  return next > '9' ? '0' : static_cast<char>(next);
}

}  // namespace ek
