// The forwarding decision for netmail in transit: the no_forward setting and
// the forward-to and forward-from lists of the routing file.
#include "base/path_parts.h"
#include "base/path_text.h"
#include "config/routing_tables.h"
#include "inbound/folder_message.h"
#include "log/log.h"
#include "netmail/via_line.h"
#include "run/run_state.h"

namespace ek {

namespace {

// Whether any pattern of the list covers the address; the first covering
// entry decides, and its "file" word sets the file-forward mark.
bool ListCovers(const std::vector<ForwardEntry>& list, const NetAddress& a, bool& fileMark) {
  for (const ForwardEntry& entry : list) {
    for (const NodePattern& pattern : entry.patterns) {
      if (PatternCovers(pattern, a.zone, a.net, a.node)) {
        if (entry.file) fileMark = true;
        return true;
      }
    }
  }
  return false;
}

bool MayForward(RunState& run, const FolderMessage& m, bool& fileMark) {
  const RoutingTables& tables = run.routing;
  const bool local = (m.header.attribute & kMsgLocal) != 0;
  if (run.cfg.noForward && !local) return false;
  if (!tables.forwardTo.empty()) {
    return ListCovers(tables.forwardTo, m.destination, fileMark) ||
           (!tables.forwardFrom.empty() && ListCovers(tables.forwardFrom, m.origin, fileMark)) || local;
  }
  NetAddress origin = m.origin;
  if (m.point != -1) origin = {run.cfg.primaryZone, run.cfg.pointNetwork, static_cast<int16_t>(m.point), 0};
  if (!tables.forwardFrom.empty() && !ListCovers(tables.forwardFrom, origin, fileMark)) return local;
  return true;
}

// A forwarded file attach names the file where it arrived: the first
// inbound directory that holds the subject's file name. False when no
// inbound directory holds it.
bool PointAttachAtInbound(RunState& run, MsgHeader& header) {
  const PathParts parts = SplitPath(FieldText(header.subject));
  const std::string file = parts.name + parts.extension;
  if (file.empty() || file.find_first_of("*?") != std::string::npos) return false;
  for (const InboundDir& inbound : run.cfg.inbound) {
    const std::string path = JoinPath(run.log.pathForm, inbound.directory, file);
    if (!run.host.exists(path) || run.host.isDirectory(path)) continue;
    // The subject names the file for the packer as it is spelt on disk.
    std::string subject = (run.cfg.killForwardedFiles ? "^" : "") + run.host.hostPath(path);
    SetField(header.subject, subject);
    return true;
  }
  return false;
}

}  // namespace

bool DecideForwarding(FolderPass& pass, FolderMessage& m) {
  RunState& run = pass.run;
  bool fileMark = false;
  if (!MayForward(run, m, fileMark)) {
    ProgressFormat(run.log, "\nNot forwarding: #%04d to %d:%d/%d", m.number, m.destination.zone,
                   m.destination.net, m.destination.node);
    ++run.totals.packNotForwarded;
    return false;
  }
  ProgressFormat(run.log, "\nForward: #%04d", m.number);
  uint16_t& attribute = m.header.attribute;
  if (!m.changed) {
    if (!(attribute & kMsgLocal)) {
      if (run.cfg.saveForwardedMail) {
        attribute &= static_cast<uint16_t>(~kMsgKillSent);
      } else {
        attribute |= kMsgKillSent;
      }
    }
    if (!BeginsWithAreaLine(m.text)) {
      m.text += ForwardViaLine(run);
      m.changed = true;
    }
  }
  ++run.totals.packForwarded;
  if (fileMark) {
    const uint16_t before = attribute;
    attribute |= kMsgLocal;
    if ((attribute & kMsgFileAttached) && !PointAttachAtInbound(run, m.header) && !(before & kMsgLocal)) {
      // The subject came from another node: as the packer's list of local
      // files it would send (or, with "^", delete) whatever files of this
      // node it names. The message travels on as transit mail instead.
      attribute = before;
      LogMessage(run.log, Format(":Forwarded file '%s' is in no inbound directory; #%u goes on without it",
                                 std::string(FieldText(m.header.subject)).c_str(), static_cast<unsigned>(m.number)));
    }
  }
  return true;
}

}  // namespace ek
