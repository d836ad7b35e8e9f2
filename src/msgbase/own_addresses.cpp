#include "msgbase/own_addresses.h"

#include <algorithm>
#include <span>

#include "run/run_state.h"

namespace ek {

namespace {

// The address table: main address first, then the AKAs, at most 20 entries.
std::span<const NetAddress> OwnAddresses(const Config& cfg) {
  if (cfg.akas.empty()) return std::span<const NetAddress>(&cfg.mainAddress, 1);
  return std::span<const NetAddress>(cfg.akas).first(std::min(cfg.akas.size(), kMaxAkas));
}

}  // namespace

bool IsOurAddress(const RunState& run, int16_t zone, int16_t net, int16_t node) {
  for (const NetAddress& own : OwnAddresses(run.cfg)) {
    if (own.net == net && own.node == node && (!run.cfg.checkZones || own.zone == zone)) {
      return true;
    }
  }
  return false;
}

bool IsAreaLink(const RunState& run, int16_t /*zone*/, int16_t net, int16_t node) {
  for (const NetAddress& link : run.areas.current.links) {
    if (link.zone == kNoAddress) break;
    if (link.net == net && link.node == node) return true;
  }
  return false;
}

NetAddress OurAddressForZone(const RunState& run, int16_t zone) {
  std::span<const NetAddress> own = OwnAddresses(run.cfg);
  if (run.cfg.normalizeZone) {
    for (const NetAddress& address : own) {
      if (address.zone == zone) return address;
    }
  }
  return run.cfg.mainAddress;
}

}  // namespace ek
