/*
 * Decodes two hexadecimal groups from a bundle name and adds them to the main address; the other
 * address fields are copied unchanged.
 */
#include "inbound/bundle_sender.h"

#include <cstdint>

namespace ek {

namespace {

uint16_t HexGroup(std::string_view text) {
  uint16_t value = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      break;
    }
    value = static_cast<uint16_t>(value * 16 + digit);
  }
  return value;
}

}  // namespace

NetAddress BundleSender(const NetAddress& mainAddress, std::string_view name) {
  std::string_view netPart = name.substr(0, 4);
  // A name of four characters or fewer has no node group, which counts as 0 and leaves the node as
  // ours.
  std::string_view nodePart = name.size() > 4 ? name.substr(4, 4) : std::string_view();
  NetAddress sender = mainAddress;
  // The sum wraps at 16 bits, so differences can be negative: net 100 plus FFFF gives 99.
  sender.net = static_cast<int16_t>(static_cast<uint16_t>(mainAddress.net) + HexGroup(netPart));
  sender.node = static_cast<int16_t>(static_cast<uint16_t>(mainAddress.node) + HexGroup(nodePart));
  return sender;
}

}  // namespace ek
