/*
 * Runs the configured archiver on one packet and decides from the bundle's bytes whether the
 * packet went in. AddToBundle picks the packer, logs the work, takes a snapshot of the bundle,
 * runs the archiver and compares. The snapshot has to come before the run, since the archiver may
 * replace the old bytes. An exit code of 0 is believed only when the comparison reports a change.
 */
#include "outbound/add_to_bundle.h"

#include <string>
#include <vector>

#include "exec/program_arguments.h"
#include "exec/result_codes.h"
#include "exec/run_command.h"
#include "exec/shell_quote.h"
#include "log/log.h"
#include "outbound/bundle_snapshot.h"
#include "run/run_state.h"

namespace ek {

namespace {

// Words of a packer's argument text handed to a program started directly.
constexpr size_t kMaxArchiverWords = 16;
constexpr uint16_t kArchiverParagraphs = 0xFFFF;

// The packer of the first `pack` entry that lists the node, else the first
// `define_packer`; nullptr when none is defined.
const PackerDef* ChoosePacker(const Config& cfg, const NetAddress& node) {
  // Entries are tried in list order and the first match wins. An entry that lists the node but
  // whose packer index lies outside the packer table is passed over, so a later entry or the
  // default can still serve the node.
  for (const PackEntry& entry : cfg.packEntries) {
    for (const NetAddress& address : entry.nodes) {
      if (address.sameNode(node) && entry.packer >= 0 &&
          static_cast<size_t>(entry.packer) < cfg.packers.size()) {
        return &cfg.packers[static_cast<size_t>(entry.packer)];
      }
    }
  }
  return cfg.packers.empty() ? nullptr : &cfg.packers.front();
}

// The packet as the archiver gets it: a bare name stays bare (the packet
// lies in the directory the archiver runs in), any other its host path.
std::string PacketArgument(Host& host, std::string_view packetName) {
  // A slash, backslash or colon marks a directory or drive part; 0000fffc.pkt has none and is
  // returned as it is.
  if (packetName.find_first_of("/\\:") == std::string_view::npos) return std::string(packetName);
  return host.hostPath(packetName);
}

int RunArchiver(RunState& run, const PackerDef& packer, const std::string& bundle,
                const std::string& packet) {
  // Under swap 0 each word becomes an argument of its own, so bundle and packet need no quoting.
  // The other way builds one command tail, where a blank in a path would split it unless quoted.
  if (run.cfg.swap == 0) {
    std::vector<std::string> argv{ProgramArgument(run.host, packer.program)};
    for (std::string& word : CommandWords(packer.command, kMaxArchiverWords)) {
      argv.push_back(std::move(word));
    }
    argv.push_back(bundle);
    argv.push_back(packet);
    return run.host.spawn(argv).code;
  }
  const std::string tail = packer.command + " " + QuoteForShell(bundle) + " " + QuoteForShell(packet);
  return RunCommand(run.host, run.runner, packer.program, tail, run.cfg.swap, kArchiverParagraphs);
}

// The archiver ended with 0, but the bundle does not show the packet.
void LogStoredNothing(RunState& run, BundleChange change, const char* program, const std::string& bundle) {
  const char* archive = bundle.c_str();
  switch (change) {
    case BundleChange::Changed: break;
    case BundleChange::Missing:
      LogMessage(run.log, Format("!Error: '%s' made no archive %s", program, archive));
      break;
    case BundleChange::Empty:
      LogMessage(run.log, Format("!Error: '%s' left archive %s empty", program, archive));
      break;
    case BundleChange::Unchanged:
      LogMessage(run.log, Format("!Error: '%s' left archive %s unchanged", program, archive));
      break;
    case BundleChange::Unreadable:
      LogSystemError(run.log, Format("!Error: Can't read archive %s after '%s'", archive, program));
      break;
  }
}

}  // namespace

int AddToBundle(RunState& run, std::string_view bundlePath, std::string_view packetName,
                const NetAddress& destination, uint32_t packetSize, std::string_view bundleHostPath,
                std::string_view originalHostPath) {
  const std::string bundle(bundlePath);
  const std::string packet(packetName);
  const PackerDef* packer = ChoosePacker(run.cfg, destination);
  // Stays in place when no packer is defined, so the caller gets a nonzero result and keeps the
  // packet.
  int result = kRunNotFound;
  if (packer != nullptr) {
    const char* program = packer->program.c_str();
    const auto size = static_cast<unsigned long>(packetSize);
    Progress(run.log, Format("Using: '%s'\nAdding %s (%lub) to archive %s...\n", program,
                             packet.c_str(), size, bundle.c_str()));
    LogMessage(run.log, Format("> Packing for %d:%d/%d %s %s (%lub) to %s", destination.zone,
                               destination.net, destination.node, program, packet.c_str(), size,
                               bundle.c_str()));
    // The bundle is resolved once, so that the snapshot, the archiver and the comparison use the
    // same path.
    const std::string hostBundle = bundleHostPath.empty() ? run.host.hostPath(bundle) : std::string(bundleHostPath);
    const BundleSnapshot before = TakeBundleSnapshot(run.host, hostBundle, originalHostPath);
    result = RunArchiver(run, *packer, hostBundle, PacketArgument(run.host, packet));
    // A nonzero result is returned as it is; the bundle is then not examined.
    if (result == 0) {
      const BundleChange change = CompareBundle(run.host, before, hostBundle);
      if (change != BundleChange::Changed) {
        LogStoredNothing(run, change, program, bundle);
        // Leaves ahead of the return code print below, as the archiver itself ended with 0.
        return kArchiverStoredNothing;
      }
    }
  }
  if (result != 0) {
    run.host.print(Format("return code = %d (0x%x)\n", result, static_cast<unsigned>(result)));
  }
  return result;
}

}  // namespace ek
