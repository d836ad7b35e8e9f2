/*
 * Moves the normal packets waiting for the nodes of a net into the packet of that net's node 0.
 * RunHostroute collects the zone directories beside an outbound area, then hands the area's own
 * directory and those of the zones to RouteDirectory, which picks packets by address and size and
 * lets MergeOutboundFile move them.
 */
#include "outbound/hostroute.h"

#include <vector>

#include "base/format.h"
#include "config/routing_tables.h"
#include "msgbase/own_addresses.h"
#include "outbound/busy_nodes.h"
#include "outbound/merge_outbound.h"
#include "outbound/outbound_names.h"
#include "outbound/outbound_scan.h"
#include "run/run_state.h"

namespace ek {

namespace {

constexpr size_t kMaxZoneDirectories = 2048;

// The zone a directory name's extension reads as ("Out.002" is zone 2);
// false when it has no hexadecimal extension.
bool ZoneOfExtension(std::string_view name, int16_t& zone) {
  size_t dot = name.rfind('.');
  // One to four digits are taken, so the value fits 16 bits: "Out.01a" reads as 0x01a, zone 26.
  if (dot == std::string_view::npos || dot + 1 >= name.size() || name.size() - dot - 1 > 4) return false;
  unsigned value = 0;
  for (char c : name.substr(dot + 1)) {
    int digit = (c >= '0' && c <= '9') ? c - '0'
                : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                         : -1;
    if (digit < 0) return false;
    value = value * 16 + static_cast<unsigned>(digit);
  }
  zone = static_cast<int16_t>(value);
  return true;
}

void RouteDirectory(RunState& run, const std::string& directory, int16_t zone) {
  Host& host = run.host;
  const RoutingTables& tables = run.routing;
  for (const DirEntry& entry : host.list(JoinPath(run.log.pathForm, directory, "*.OUT"))) {
    int16_t net = 0;
    int16_t node = 0;
    if (!NetNodeOfName(entry.name, net, node)) continue;
    // Node 0 is where the packets are merged to, so its own packet must not be taken as a source.
    if (node == 0 || net < 100 || IsOurAddress(run.cfg, zone, net, node) ||
        IsHostRouteExcluded(tables, zone, net) || IsListedBusy(run, zone, net, node)) {
      continue;
    }
    host.print(Format("HOSTROUTE: %d:%d/%d -> ", zone, net, node));
    if (entry.size > tables.hostRouteSizeLimit) {
      host.print(Format("Size over %lu bytes, not routing.\n",
                        static_cast<unsigned long>(tables.hostRouteSizeLimit)));
      continue;
    }
    host.print(Format("%d:%d\n", zone, net));
    // The result is not needed here: a failed merge keeps its source packet, and the loop goes on
    // with the next one.
    MergeOutboundFile(run, JoinPath(run.log.pathForm, directory, entry.name),
                      JoinPath(run.log.pathForm, directory, PacketFileName(net, 0, 'F')));
  }
}

}  // namespace

void RunHostroute(RunState& run) {
  for (const OutboundArea& area : run.cfg.outbound) {
    std::vector<int16_t> zones;
    for (const DirEntry& entry : run.host.list(area.directory + ".*", kAttrDirectory)) {
      int16_t zone = 0;
      // Entries past the limit and names without a hexadecimal extension are passed over without a
      // message.
      if (zones.size() < kMaxZoneDirectories && ZoneOfExtension(entry.name, zone)) zones.push_back(zone);
    }
    RouteDirectory(run, area.directory, area.zone);
    for (auto it = zones.rbegin(); it != zones.rend(); ++it) {
      RouteDirectory(run, ZoneDirectory(area.directory, *it), *it);
    }
  }
}

}  // namespace ek
