// Address tests shared by the message handlers: the system's own addresses
// and the links of the current area.
#pragma once

#include <cstdint>

#include "base/net_address.h"
#include "config/config.h"

namespace ek {

// True when zone:net/node is the main address or one of the AKAs. Zones are
// compared only under check_zones; points never are.
bool IsOurAddress(const Config& cfg, int16_t zone, int16_t net, int16_t node);

// True when net/node is one of `links` (zones are not compared).
bool IsAreaLink(const NodeList& links, int16_t zone, int16_t net, int16_t node);

// The address used towards a zone: under normalize_zone the first own
// address (main address first, then the AKAs) in that zone, else the main
// address.
NetAddress OurAddressForZone(const Config& cfg, int16_t zone);

// check_zones in force while the object lives; the setting is restored after.
class ZonesCompared {
 public:
  explicit ZonesCompared(Config& cfg) : cfg_(cfg), saved_(cfg.checkZones) { cfg.checkZones = true; }
  ~ZonesCompared() { cfg_.checkZones = saved_; }
  ZonesCompared(const ZonesCompared&) = delete;
  ZonesCompared& operator=(const ZonesCompared&) = delete;

 private:
  Config& cfg_;
  bool saved_;
};

}  // namespace ek
