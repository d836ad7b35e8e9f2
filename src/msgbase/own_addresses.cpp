/*
 * Answers address questions from the configuration and an area's link list by linear search, where
 * the first match decides. The own-address test and the choice of an address for a zone go through
 * the same table.
 */
#include "msgbase/own_addresses.h"

#include <algorithm>
#include <span>


namespace ek {

namespace {

// The address table: main address first, then the AKAs, at most 20 entries.
std::span<const NetAddress> OwnAddresses(const Config& cfg) {
  // The span refers to storage inside cfg, so it must not outlive it.
  if (cfg.akas.empty()) return std::span<const NetAddress>(&cfg.mainAddress, 1);
  return std::span<const NetAddress>(cfg.akas).first(std::min(cfg.akas.size(), kMaxAkas));
}

}  // namespace

bool IsOurAddress(const Config& cfg, int16_t zone, int16_t net, int16_t node) {
  for (const NetAddress& own : OwnAddresses(cfg)) {
    if (own.net == net && own.node == node && (!cfg.checkZones || own.zone == zone)) {
      return true;
    }
  }
  return false;
}

bool IsAreaLink(const NodeList& links, int16_t /*zone*/, int16_t net, int16_t node) {
  for (const NetAddress& link : links) {
    // An entry with this zone ends the list; entries after it are not looked at.
    if (link.zone == kNoAddress) break;
    if (link.net == net && link.node == node) return true;
  }
  return false;
}

NetAddress OurAddressForZone(const Config& cfg, int16_t zone) {
  std::span<const NetAddress> own = OwnAddresses(cfg);
  if (cfg.normalizeZone) {
    for (const NetAddress& address : own) {
      if (address.zone == zone) return address;
    }
  }
  return cfg.mainAddress;
}

}  // namespace ek
