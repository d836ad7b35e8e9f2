/*
 * Answers lookups in the filled routing tables by linear search, without changing the tables.
 */
#include "config/routing_tables.h"

namespace ek {

bool PatternCovers(const NodePattern& pattern, int16_t zone, int16_t net, int16_t node) {
  // The zone must match exactly; only net and node have an "all" value, and "all" in net makes the
  // node irrelevant.
  if (pattern.zone != zone) return false;
  if (pattern.net == kAllNumbers) return true;
  return pattern.net == net && (pattern.node == kAllNumbers || pattern.node == node);
}

void FindGateRoute(const RoutingTables& tables, NetAddress& address, char& flavour) {
  for (const RouteCommand& gate : tables.gateRoutes) {
    // Pattern 0 is the gateway itself, so matching starts at 1. The first line that covers the
    // address wins, and the new address is not looked up again.
    for (size_t i = 1; i < gate.patterns.size(); ++i) {
      if (!PatternCovers(gate.patterns[i], address.zone, address.net, address.node)) continue;
      const NodePattern& gateway = gate.patterns[0];
      address.zone = gateway.zone;
      address.net = gateway.net;
      address.node = gateway.node;
      flavour = gate.flavour;
      return;
    }
  }
}

bool IsHostRouteExcluded(const RoutingTables& tables, int16_t zone, int16_t net) {
  for (const HostRouteExclusion& e : tables.hostRouteExclusions) {
    if (e.zone == zone && e.net == net) return true;
  }
  return false;
}

}  // namespace ek
