/*
 * Drives a run from start-up to its exit code: RunProgram reads the command line, LoadRun prepares
 * the files and buffers, RunJobs does the work and ExitRun closes down. The jobs talk to each
 * other through RunState, above all through opt.runMode, opt.netmailPass and the export buffers,
 * which some steps change for a while. CheckBreak stands between the steps, so that a break takes
 * effect where one step is complete and the next has not begun.
 */
#include "run/report.h"
#include "run/area_records.h"
#include "driver/run_sequence.h"
#include "driver/start_up.h"

#include <new>

#include "config/directory_check.h"
#include "config/route_command.h"
#include "config/routing_config.h"
#include "driver/banner.h"
#include "driver/command_line.h"
#include "driver/exit_run.h"
#include "driver/load_files.h"
#include "log/log.h"
#include "run/run_state.h"
#include "echo/packet_queue.h"
#include "outbound/open_packets.h"
#include "outbound/outbound_journal.h"
#include "echo/scan.h"
#include "inbound/bundles.h"
#include "inbound/message_folder.h"
#include "inbound/packet_directory.h"
#include "netmail/inbound_flag.h"
#include "netmail/outbound_clean.h"
#include "netmail/reply_link.h"
#include "outbound/pack_executor.h"
#include "outbound/pack_recovery.h"

namespace ek {

namespace {

constexpr const char* kNoMemory = "!Error: We need more memory to run";

// False means that memory ran out and the buffer is empty.
bool Allocate(std::vector<char>& buffer, size_t size) {
  try {
    buffer.assign(size, 0);
    return true;
  } catch (const std::bad_alloc&) {
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    std::vector<char>().swap(buffer);
    return false;
  }
}

void ReleaseExportBuffers(RunState& run) {
  std::vector<char>().swap(run.exportStore);
  std::vector<char>().swap(run.exportAssembly);
}

bool Tosses(const RunState& run) { return (run.opt.runMode & kModeToss) != 0; }
bool Scans(const RunState& run) { return (run.opt.runMode & kModeScan) != 0; }

// A whole command line that is one routing command: carried out at once as
// a PACK of that command only, without areas, duplicates or BEGIN record.
[[noreturn]] void RunRoutingCommand(RunState& run, const std::vector<std::string>& args) {
  LoadMainConfig(run);
  RecoverOutboundJournal(run);
  RecoverPackJournal(run);
  CheckBreak(run);
  std::string line = JoinRoutingCommand(args);
  if (!ParseRouteCommand(run.host, run.cfg, run.opt, run.routing, line, 0)) {
    // JoinRoutingCommand ends every line with a line feed, so the size is at least 1 here.
    std::string shown = line.substr(0, line.size() - 1);  // without its line feed
    run.host.print(Format("Bad routing command '%s'\n", shown.c_str()));
    ExitRun(run, 2);
  }
  run.opt.netmailScanGuard = false;
  RunPackCommands(run, ProcessMessageFolder);
  ExitRun(run, 0);
}

// The configured directories the requested jobs work in.
DirectoryNeeds NeedsOfJobs(const RunOptions& opt) {
  // PACK alone needs the netmail and outbound directories, U alone just the inbound ones, and LINK
  // alone none.
  const bool toss = (opt.runMode & kModeToss) != 0;
  DirectoryNeeds needs;
  needs.inbound = toss || opt.unpack != 0;
  needs.netmail = toss || opt.pack;
  needs.badMsgs = toss;
  needs.outbound = opt.runMode != kModeNone || opt.pack;
  return needs;
}

void LoadRun(RunState& run) {
  LoadMainConfig(run);
  CheckBreak(run);
  if (run.opt.pack) {
    ReadRoutingFile(run.configContext(), run.routing);
    CheckBreak(run);
  }
  // A run with only PACK or U loads neither areas nor duplicates.
  if (run.opt.runMode != kModeNone || run.opt.link) {
    LoadAreasFile(run);
    CheckBreak(run);
    LoadDupeDatabase(run);
    CheckBreak(run);
  }
  if (!Allocate(run.messageBuffer, kMessageBufferSize)) {
    LogMessage(run.log, kNoMemory);
    ExitRun(run, 2);
  }
  // The export buffers exist only when SCAN was asked for. Later steps take a non-empty
  // exportStore as the sign that there is a packet queue to flush.
  if (Scans(run)) {
    if (!Allocate(run.exportStore, run.cfg.bufferSize) || !Allocate(run.exportAssembly, run.cfg.bufferSize)) {
      LogMessage(run.log, kNoMemory);
      ExitRun(run, 2);
    }
    StartPacketQueue(run);
  }
  ReportBegin(run);
  LogUnusableDirectories(run.host, run.log, run.cfg, NeedsOfJobs(run.opt));
  // What an earlier run left half written is undone before the outbound is
  // touched.
  RecoverOutboundJournal(run);
  RecoverPackJournal(run);
}

// The netmail directory processed as PACK's pass: no toss job while it runs.
void NetmailPassWithoutToss(RunState& run) {
  RunOptions& opt = run.opt;
  // The mode is put back afterwards because the steps that follow, and DiskFullExit, still decide
  // by it.
  int mode = opt.runMode;
  opt.runMode = kModeNone;
  opt.netmailPass = true;
  ProcessMessageFolder(run, run.cfg.netmailDir);
  opt.netmailPass = false;
  opt.runMode = mode;
}

void TossJob(RunState& run) {
  RunOptions& opt = run.opt;
  opt.netmailPass = false;
  for (size_t i = 1; i < run.cfg.messageDirs.size(); ++i) {
    ProcessMessageFolder(run, run.cfg.messageDirs[i]);
    CheckBreak(run);
  }
  TossPacketDirectory(run, ".");
  CheckBreak(run);
  for (const InboundDir& inbound : run.cfg.inbound) {
    // Either bit alone is enough to leave the directory out.
    if ((inbound.options & (kInNoToss | kInNoPkt)) != 0) continue;
    TossPacketDirectory(run, inbound.directory);
    CheckBreak(run);
  }
  if (!opt.noBundles) {
    UnpackBundles(run);
    CheckBreak(run);
  }
  // Without the implicit pass the toss is done. Otherwise the netmail directory comes last, with
  // the inbound flag raised around it; if a break ends the run in between, ExitRun lowers the
  // flag.
  if (!opt.implicitNetmailPass) return;
  if (!run.cfg.noNetToss) {
    RaiseInboundFlag(run);
    opt.netmailPass = true;
    ProcessMessageFolder(run, run.cfg.netmailDir);
    LowerInboundFlag(run);
  } else if (opt.pack) {
    RaiseInboundFlag(run);
    NetmailPassWithoutToss(run);
    LowerInboundFlag(run);
  }
  CheckBreak(run);
}

void ScanJob(RunState& run) {
  // The non-passthrough choice goes before a toss log: with both given, the list is not used.
  if (run.cfg.scanNonPassthroughOnly) {
    ScanNonPassthroughAreas(run);
  } else if (run.opt.tossLogFile) {
    ScanListedAreas(run, *run.opt.tossLogFile);
  } else {
    ScanAllAreas(run);
  }
  CheckBreak(run);
}

void PackJob(RunState& run) {
  RunOptions& opt = run.opt;
  RaiseInboundFlag(run);
  // A run that tosses is left out, since TossJob has already dealt with the netmail directory.
  if ((opt.runMode == kModeNone || opt.runMode == kModeScan) && opt.implicitNetmailPass) {
    NetmailPassWithoutToss(run);
    CheckBreak(run);
  }
  // RunJobs has flushed the queue by now, so nothing is lost. With the store empty, ExitRun does
  // not flush it again.
  ReleaseExportBuffers(run);
  opt.netmailScanGuard = false;
  RunPackCommands(run, ProcessMessageFolder);
  CheckBreak(run);
  if (run.cfg.cleanOutbound) {
    CleanOutbound(run);
    CheckBreak(run);
  }
  LowerInboundFlag(run);
}

void RunJobs(RunState& run) {
  if (Tosses(run)) TossJob(run);
  // An exact comparison, not a bit test: with TOSS and SCAN together, ScanJob does not run.
  if (run.opt.runMode == kModeScan) ScanJob(run);
  if (run.opt.unpack != 0 && !run.opt.noBundles) {
    UnpackBundles(run);
    CheckBreak(run);
  }
  if (!run.exportStore.empty()) {
    // The queued messages go out before the high water mark is saved. In the other order, a stop
    // between the two could leave messages marked as scanned that were never written.
    FlushPacketQueue(run);
    SaveHighWaterMark(run);
  }
  // Packets are closed, the journal ended and the duplicate record saved before PACK starts, so
  // that PACK finds finished packets.
  CloseOpenPackets(run);
  EndOutboundJournal(run);
  SaveDupeArea(run);
  CheckBreak(run);
  if (run.opt.pack) PackJob(run);
  // ExitRun calls ReportAreas only for codes 2, 3 and 5, so a run that ends with 0 below reports
  // its areas here.
  ReportAreas(run);
  CheckBreak(run);
  if (run.opt.link) {
    if (run.opt.tossLogFile) {
      LinkListedAreas(run);
    } else {
      LinkAllAreas(run);
    }
  }
}

}  // namespace

void RunProgram(RunState& run, const std::vector<std::string>& args) {
  // StartUp must come first: it resets `cfg` and sets the default file names, which would wipe out
  // what the options store.
  StartUp(run);
  CommandLineResult result = ReadCommandLine(args, run.opt, run.cfg);
  run.log.verbose = run.opt.verbose;
  switch (result.action) {
    case CommandLineAction::kUsage:
      run.host.print(UsageText());
      EndProcess(run.host, 0);
    case CommandLineAction::kVersion:
      EndProcess(run.host, 0);
    case CommandLineAction::kRefuse:
      // Nothing is open yet: these ends do not go through ExitRun.
      run.host.print(result.message);
      EndProcess(run.host, result.exitCode);
    case CommandLineAction::kRoutingCommand:
      RunRoutingCommand(run, args);
    case CommandLineAction::kRun:
      break;
  }
  CheckBreak(run);
  LoadRun(run);
  CheckBreak(run);
  RunJobs(run);
  // 0 only lets the totals decide: with sent = 3 and the maximum not reached, the process ends
  // with code 4.
  ExitRun(run, 0);
}

}  // namespace ek
