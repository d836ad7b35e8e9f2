/*
 * Leaves something in place for each listed node so that it gets called: an attach message, an
 * empty crash packet or an empty flow file. The message option is tested first and so wins over
 * the express flavour. Nodes are handled one by one, and a packet or flow file that can't be made
 * doesn't keep the later nodes from their turn.
 */
#include "outbound/poll.h"

#include <string>

#include "base/format.h"
#include "log/log.h"
#include "outbound/attach_message.h"
#include "outbound/flavour.h"
#include "outbound/new_packet.h"
#include "outbound/outbound_file.h"
#include "outbound/outbound_names.h"
#include "run/run_state.h"

namespace ek {

namespace {

constexpr uint16_t kPollAttributes = 0x0181;  // Private, KillSent, Local

}  // namespace

void RunPoll(RunState& run, const RouteCommand& command) {
  const bool byMessage = (command.options & kRouteMsg) != 0;
  const bool express = command.flavour == kFlavourExpress;
  std::string flavourName(FlavourName(command.flavour));
  for (const NodePattern& node : command.patterns) {
    if (byMessage) {
      // Express goes into the message as crash, while the progress line still names the command's
      // own flavour.
      char flavour = express ? kFlavourCrash : command.flavour;
      CreateAttachMessage(run, node.zone, node.net, node.node, "This is just a poll", kPollAttributes, flavour,
                          run.opt.versionText, std::nullopt);
      Progress(run.log, Format("POLL: %s%s %d:%d/%d\n", "(using Attach Msg) ", flavourName.c_str(), node.zone,
                               node.net, node.node));
    } else if (express) {
      std::unique_ptr<File> packet = CreateEmptyPacket(run, node.zone, node.net, node.node, kFlavourCrash);
      if (packet) {
        Progress(run.log, Format("POLL: EXPRESS %d:%d/%d\n", node.zone, node.net, node.node));
        packet->close();
      }
    } else {
      std::string directory = OutboundDirectory(run.cfg, node.zone, node.net, node.node);
      std::string flow = JoinPath(run.log.pathForm, directory, FlowFileName(node.net, node.node, command.flavour));
      // Only a flow file of this same flavour counts; it is left untouched and no progress line is
      // written.
      if (run.host.exists(flow)) continue;
      std::unique_ptr<File> file = OpenOutboundFile(run.host, directory, flow, OpenMode::CreateNew);
      // Nothing is written between open and close, so the new flow file stays empty.
      if (!file || !file->close()) {
        LogSystemError(run.log, "!Error: Open failed");
        continue;
      }
      Progress(run.log, Format("POLL: %s%s %d:%d/%d\n", "", flavourName.c_str(), node.zone, node.net, node.node));
    }
  }
}

}  // namespace ek
