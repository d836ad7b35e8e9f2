/*
 * Walks every configured outbound area and every pattern of a command, and hands each packet the
 * scan finds to a local handler that disposes of it in one of three ways. The two option bits
 * choose: without NoArc the packet goes into a bundle, NoArc alone merges it into a packet of the
 * command's flavour, and both bits together rename it and announce it by message. RunSend works
 * out destination and bundle for each packet, while RunRoute fixes one destination first and
 * reuses its bundle within a pattern. Flow files take the new flavour before packets are handled.
 */
#include "outbound/send_route.h"

#include <set>
#include <string>

#include "base/format.h"
#include "log/log.h"
#include "outbound/attach_message.h"
#include "outbound/busy_nodes.h"
#include "outbound/flavour.h"
#include "outbound/flow_reflavour.h"
#include "outbound/merge_outbound.h"
#include "outbound/outbound_names.h"
#include "outbound/outbound_scan.h"
#include "outbound/pack_journal.h"
#include "outbound/prepare_bundle.h"
#include "outbound/private_pack.h"
#include "outbound/unique_packet_name.h"
#include "run/run_state.h"

namespace ek {

namespace {

// In the order named, the bits are 0x0001, 0x0010, 0x0080 and 0x0100, which add up to 0x0191.
constexpr uint16_t kAttachedPacketAttributes = 0x0191;  // Private, FileAttached, KillSent, Local

// ByMessage counts without NoArc too: it is then handed to PrepareBundle instead of choosing
// AttachPacket.
bool NoArc(const RouteCommand& c) { return (c.options & kRouteNoArc) != 0; }
bool ByMessage(const RouteCommand& c) { return (c.options & kRouteMsg) != 0; }

// The three texts of the SEND and ROUTE progress lines.
std::string VerbLine(const char* verb, const RouteCommand& c) {
  // The line stops after the flavour so that each verb can append its nodes: SEND with NoArc alone
  // starts with "SEND (NoArc): " and the flavour's name.
  std::string flavour(FlavourName(c.flavour));
  return Format("\n%s%s: %s%s", verb, NoArc(c) ? " (NoArc)" : "", ByMessage(c) ? "(using Attach Msg) " : "",
                flavour.c_str());
}

// The same path with another extension ("%cUT" of the flavour).
std::string WithPacketExtension(const std::string& path, char flavour) {
  // Cuts three characters and keeps the dot: "00010002.OUT" becomes "00010002." before the
  // flavour's letter and "UT" follow. A path shorter than three characters is cut to nothing
  // instead of wrapping the unsigned length.
  std::string target = path.substr(0, path.size() >= 3 ? path.size() - 3 : 0);
  target += PacketLetter(flavour);
  target += "UT";
  return target;
}

// The packet under a unique name in its own directory, announced to `to`
// by a file-attach message.
void AttachPacket(RunState& run, const std::string& path, const std::string& directory,
                  const NetAddress& to, char flavour) {
  std::string renamed = JoinPath(run.log.pathForm, directory, UniquePacketName(run));
  // A run ended before the message is written leaves the next one the
  // packet's old name to give back.
  int64_t mark = 0;
  if (!BeginPackRecord(run, PackRecord{PackRecord::Kind::Attach, run.host.hostPath(path),
                                       run.host.hostPath(renamed), {}, {}, 0},
                       mark)) {
    // Without a record nothing is renamed, so the packet goes on waiting under its old name.
    return;
  }
  if (!run.host.rename(path, renamed)) {
    LogMessage(run.log, Format("!Error: Can't rename '%s' to '%s'", path.c_str(), renamed.c_str()));
    // Nothing was renamed, so there is no old name left to give back and the record can go.
    EndPackRecord(run, mark);
    return;
  }
  CreateAttachMessage(run, to.zone, to.net, to.node, run.host.hostPath(renamed), kAttachedPacketAttributes,
                      flavour, "ARCmail", "KFS\r");
  // Ended only after the message call: from here on the new name is the one that counts, and a
  // later run must not undo it.
  EndPackRecord(run, mark);
}

// The packet added to the bundle in private; a failed archiver leaves it
// under its old name.
void ArchivePacket(RunState& run, const std::string& path, const std::string& bundle, const NetAddress& to) {
  // NotStarted has been logged by the callee already and Stored needs no word, so only Failed gets
  // a line here.
  if (AddPacketInPrivate(run, path, bundle, to) != PackOutcome::Failed) return;
  Progress(run.log, "\n");
  LogMessage(run.log, Format("!Error while adding to archive '%s'", bundle.c_str()));
}

// Makes sure the bundle for `to` is ready; false after the log line.
bool BundleFor(RunState& run, const std::string& directory, const NetAddress& to, const RouteCommand& c,
               std::string& bundle) {
  bundle = JoinPath(run.log.pathForm, directory, "");
  if (PrepareBundle(run, bundle, to, c.flavour, ByMessage(c))) return true;
  LogMessage(run.log, "!Error: Can't create .?LO file");
  // Empty means "not prepared" to RunRoute, which therefore tries again with the pattern's next
  // packet instead of archiving into a half-built path.
  bundle.clear();
  return false;
}

void DebugCounts(RunState& run, const char* verb, size_t areas) {
  if (run.opt.debugLevel != 0) run.host.print(Format("  %s - outbound count = %d\n", verb, static_cast<int>(areas)));
}

void DebugNodes(RunState& run, const OutboundArea& area) {
  if (run.opt.debugLevel != 0) {
    run.host.print(Format("   node count = %d\n", static_cast<int>(area.nodes.size())));
  }
}

}  // namespace

void RunSend(RunState& run, const RouteCommand& c) {
  Host& host = run.host;
  PathForm form = run.log.pathForm;
  std::set<std::string> handled;
  DebugCounts(run, "Send", run.cfg.outbound.size());
  for (const OutboundArea& area : run.cfg.outbound) {
    EnterDriveOf(host, area.directory);
    DebugNodes(run, area);
    for (const NodePattern& pattern : c.patterns) {
      std::string directory = PatternDirectory(area, pattern);
      std::string stem = PatternStem(pattern);
      if (c.flavour != kFlavourNormal) {
        for (const DirEntry& flow : host.list(JoinPath(form, directory, stem + ".FLO"))) {
          int16_t net = 0;
          int16_t node = 0;
          // A file whose name does not yield a net and node is passed over, and so is the flow
          // file of a busy node.
          if (!NetNodeOfName(flow.name, net, node) || IsNodeBusy(run, pattern.zone, net, node)) continue;
          ReflavourFlowFile(run, JoinPath(form, directory, flow.name), c.flavour);
        }
      }
      // The test rests on the command alone, not on the pattern, so it leaves the whole verb at
      // the first pattern instead of going on to the next.
      if (c.flavour == kFlavourNormal && NoArc(c)) return;  // already what send would make

      auto busy = [&](const DirEntry&, int16_t net, int16_t node) {
        return IsNodeBusy(run, pattern.zone, net, node);
      };
      auto handle = [&](const std::string& path, const DirEntry&, int16_t net, int16_t node) {
        // The zone comes from the pattern, net and node from the file's name; the last part is
        // always 0 here.
        NetAddress to{pattern.zone, net, node, 0};
        Progress(run.log, VerbLine("SEND", c) + Format(" for %d:%d/%d... ", to.zone, to.net, to.node));
        if (NoArc(c) && ByMessage(c)) {
          AttachPacket(run, path, directory, to, c.flavour);
        } else if (NoArc(c)) {
          std::string target = WithPacketExtension(path, c.flavour);
          PreferExistingFlavour(host, target);
          MergeOutboundFile(run, path, target);
        } else {
          // Prepared anew for each packet, because the files of one pattern can belong to
          // different nodes.
          std::string bundle;
          if (BundleFor(run, directory, to, c, bundle)) ArchivePacket(run, path, bundle, to);
        }
      };
      ScanOutboundFiles(host, form, directory, stem + ".OUT", handled, busy, handle);
    }
  }
}

// The first pattern names the node that forwards, so the list must not be empty. That pattern
// stays in the loop below, which lets the node's own packets be bundled along with the others. If
// the node is busy, the verb ends before anything is touched.
void RunRoute(RunState& run, const RouteCommand& c) {
  Host& host = run.host;
  PathForm form = run.log.pathForm;
  const NodePattern& via = c.patterns.front();
  const NetAddress v{via.zone, via.net, via.node, 0};
  const std::string viaDirectory = OutboundDirectory(run.cfg, v.zone, v.net, v.node);
  if (IsNodeBusy(run, v.zone, v.net, v.node)) return;
  if (c.flavour != kFlavourNormal) {
    std::string flow = JoinPath(form, viaDirectory, FlowFileName(v.net, v.node, kFlavourNormal));
    if (host.exists(flow)) ReflavourFlowFile(run, flow, c.flavour);
  }
  DebugCounts(run, "Route", run.cfg.outbound.size());
  std::set<std::string> handled;
  for (const OutboundArea& area : run.cfg.outbound) {
    EnterDriveOf(host, area.directory);
    DebugNodes(run, area);
    for (const NodePattern& pattern : c.patterns) {
      // The node's own packet of normal flavour is already the file the others are merged into, so
      // there is nothing to do for it.
      if (NoArc(c) && c.flavour == kFlavourNormal && pattern.sameNode(via)) continue;
      std::string directory = PatternDirectory(area, pattern);
      std::string bundle;  // prepared for the pattern's first packet
      // A pattern can match more than the node it was compared with above, so each file's own
      // numbers are tested too. Without NoArc this is false, and the forwarding node's packet goes
      // into the bundle like the rest.
      auto ownPacket = [&](const DirEntry&, int16_t net, int16_t node) {
        return NoArc(c) && pattern.zone == v.zone && net == v.net && node == v.node;
      };
      auto handle = [&](const std::string& path, const DirEntry&, int16_t net, int16_t node) {
        Progress(run.log, VerbLine("ROUTE", c) + Format(" %d:%d/%d Via %d:%d/%d... ", pattern.zone, net, node,
                                                        v.zone, v.net, v.node));
        if (NoArc(c) && ByMessage(c)) {
          // The packet stays in its own node's directory; only the message is addressed to the
          // forwarding node.
          AttachPacket(run, path, directory, v, c.flavour);
        } else if (NoArc(c)) {
          // The target depends on the forwarding node alone: packets for 2/5 and 2/6 routed via
          // 2/3 both end up in the packet of 2/3.
          std::string target =
              JoinPath(form, viaDirectory, PacketFileName(v.net, v.node, c.flavour));
          PreferExistingFlavour(host, target);
          MergeOutboundFile(run, path, target);
        } else if (!bundle.empty() || BundleFor(run, viaDirectory, v, c, bundle)) {
          ArchivePacket(run, path, bundle, v);
        }
      };
      ScanOutboundFiles(host, form, directory, PatternStem(pattern) + ".OUT", handled, ownPacket, handle);
    }
  }
}

}  // namespace ek
