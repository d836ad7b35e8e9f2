/*
 * Detects busy nodes by their flag files and remembers them in the run's outbound state.
 * IsNodeBusy tests the disk and fills the list; IsListedBusy consults only the list.
 */
#include "outbound/busy_nodes.h"

#include <algorithm>

#include "base/format.h"
#include "log/log.h"
#include "outbound/outbound_names.h"
#include "run/run_state.h"

namespace ek {

bool IsNodeBusy(RunState& run, int16_t zone, int16_t net, int16_t node) {
  const std::string flag = BusyFlagPath(run.cfg, run.log.pathForm, zone, net, node);
  if (flag.empty()) return false;
  if (!run.host.open(flag, OpenMode::Read)) return false;

  OutboundState& state = run.outbound;
  const NetAddress busy{zone, net, node, 0};
  // Only an immediate repeat is silent: busy nodes A, B, A give three messages but two list
  // entries. With the list full, the node still counts as busy.
  if (state.lastBusy.sameNode(busy)) return true;
  Progress(run.log, Format("Other node is doing mail with %d:%d/%d\n", zone, net, node));
  state.lastBusy = busy;
  if (!IsListedBusy(run, zone, net, node) && state.busyNodes.size() < kMaxBusyNodes) {
    state.busyNodes.push_back(busy);
  }
  return true;
}

bool IsListedBusy(const RunState& run, int16_t zone, int16_t net, int16_t node) {
  const NetAddress busy{zone, net, node, 0};
  return std::any_of(run.outbound.busyNodes.begin(), run.outbound.busyNodes.end(),
                     [&](const NetAddress& a) { return a.sameNode(busy); });
}

}  // namespace ek
