#include "inbound/packet_forward.h"

#include <string>

#include "log/log.h"
#include "outbound/add_to_bundle.h"
#include "outbound/flavour.h"
#include "outbound/outbound_names.h"
#include "outbound/prepare_bundle.h"
#include "outbound/private_pack.h"
#include "outbound/unique_packet_name.h"
#include "run/run_state.h"

namespace ek {

namespace {

constexpr int kNotForwarded = 1;

// The first pkt_forward entry listing the destination's net and node (zones
// are not compared).
const PktForward* FindForwardEntry(const Config& cfg, const NetAddress& destination) {
  for (const PktForward& entry : cfg.pktForward) {
    for (const NetAddress& address : entry.nodes) {
      if (address.net == destination.net && address.node == destination.node) return &entry;
    }
  }
  return nullptr;
}

// The packet goes into the bundle under a name of this system's making: a
// name that came with the packet may already be taken by another packet in
// today's bundle, and the archiver would replace that one.
int AddUnderUniqueName(RunState& run, const std::string& bundle, std::string_view packetPath,
                       const NetAddress& destination, uint32_t packetSize) {
  const size_t slash = packetPath.find_last_of("\\/");
  const std::string directory(packetPath.substr(0, slash == std::string_view::npos ? 0 : slash + 1));
  const std::string original(packetPath);
  const std::string unique = directory + UniquePacketName(run);
  if (!run.host.rename(original, unique)) {
    LogSystemError(run.log, Format("!Error: Can't rename '%s' to '%s'", original.c_str(), unique.c_str()));
    return kNotForwarded;
  }
  const int result = AddToBundle(run, bundle, unique, destination, packetSize);
  if (!run.host.rename(unique, original)) {
    LogSystemError(run.log, Format("!Error: Can't rename '%s' to '%s'", unique.c_str(), original.c_str()));
  }
  return result;
}

}  // namespace

int ForwardPacket(RunState& run, std::string_view packetPath, const NetAddress& destination,
                  uint32_t packetSize, const NetAddress& origin) {
  const PktForward* entry = FindForwardEntry(run.cfg, destination);
  if (entry == nullptr) return kNotForwarded;
  const NetAddress to{run.cfg.primaryZone, destination.net, destination.node, 0};
  std::string bundle = OutboundDirectory(run.cfg, to.zone, to.net, to.node) + "\\";

  const std::string line =
      Format("FORWARD: %s '%.*s' from %d:%d/%d to %d:%d/%d", std::string(FlavourName(entry->flavour)).c_str(),
             static_cast<int>(packetPath.size()), packetPath.data(), origin.zone, origin.net,
             origin.node, to.zone, to.net, to.node);
  LogMessage(run.log, "    % " + line);
  Progress(run.log, line + "... ");

  if (!PrepareBundle(run, bundle, to, entry->flavour, entry->msg)) {
    LogMessage(run.log, "!Error: Can't create .?LO file");
    return kNotForwarded;
  }
  // Added in private, the packet is gone once the bundle holds it, so a run
  // ended at any moment forwards it once. A packet that cannot be put beside
  // the bundle (the work directory in the way, no room for the record) is
  // added where it lies.
  int result = kNotForwarded;
  switch (AddPacketInPrivate(run, std::string(packetPath), bundle, to)) {
    case PackOutcome::Stored: return 0;
    case PackOutcome::Failed: break;
    case PackOutcome::NotStarted: result = AddUnderUniqueName(run, bundle, packetPath, to, packetSize); break;
  }
  if (result != 0) LogMessage(run.log, Format("!Error while adding to archive '%s'", bundle.c_str()));
  return result;
}

}  // namespace ek
