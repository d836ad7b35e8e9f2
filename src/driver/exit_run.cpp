#include "driver/exit_run.h"

#include "driver/break_handler.h"
#include "run/area_records.h"
#include "run/report.h"

#include "log/log.h"
#include "run/run_state.h"
#include "echo/packet_queue.h"
#include "echo/scanned_message.h"
#include "outbound/open_packets.h"
#include "outbound/outbound_journal.h"
#include "netmail/inbound_flag.h"
#include "dupes/dupe_check.h"

namespace ek {

namespace {

bool KeepsItsCode(int code) { return code == 2 || code == 3 || code == 5; }

}  // namespace

int ChooseExitCode(const RunTotals& totals, uint16_t unpackCounter, int code) {
  if (KeepsItsCode(code)) return code;
  if (totals.maximumReached) return 5;
  if (totals.sent > 0) return 4;
  if (totals.mail > 0 || totals.areaNotFound > 0 || totals.security > 0) return 1;
  if (totals.netmailSeen) return 6;
  if (unpackCounter > 1) return 7;
  return 0;
}

void ExitRun(RunState& run, int code) {
  // A fatal end inside the closing steps below must not start them again.
  if (run.closing != RunState::Closing::kNo) EndProcess(run.host, code);
  run.closing = RunState::Closing::kExitRun;

  run.host.setBreakChecking(false);
  run.host.setCurrentDrive(run.opt.savedDrive);

  if (KeepsItsCode(code)) ReportAreas(run);
  code = ChooseExitCode(run.totals, run.opt.unpack, code);
  run.totals.exitCode = static_cast<uint16_t>(code);
  ReportEnd(run);

  WriteScannedMessages(run);
  SaveHighWaterMark(run);
  if (!run.exportStore.empty() && !run.exportAssembly.empty()) {
    FlushPacketQueue(run);
  } else {
    // What was written is whole: the messages tossed from a folder go.
    ConfirmOutboundWrites(run);
  }
  CloseOpenPackets(run);
  EndOutboundJournal(run);
  if (run.areas.file) {
    run.areas.file->close();
    run.areas.file.reset();
  }
  CloseDupeDatabase(run);

  run.host.print(Format("\nRun time: %lu second (s), exit (%d)\n", RunSeconds(run), code));
  run.host.setBreakChecking(run.opt.savedBreakChecking);
  LowerInboundFlag(run);
  EndProcess(run.host, code);
}

void DiskFullExit(RunState& run) {
  // A write failing inside the save below comes back here: it ends at once.
  const bool first = run.closing != RunState::Closing::kDiskFull;
  run.closing = RunState::Closing::kDiskFull;
  run.host.print("\nError writing, is the disk full?\n");
  if (first && (run.opt.runMode & kModeToss)) {
    // The message in hand is not handled: its key goes (see
    // TakeBackPendingDupe), so that the next run does not take it for a
    // duplicate.
    TakeBackPendingDupe(run.dupes);
    if (!run.outJournal.folderPass) SaveDupeArea(run);
  } else if (first) {
    // The marks of the areas scanned before are on disk, as when each was
    // written on leaving its area; the current one is not saved.
    WriteKeptHighWaterMarks(run);
  }
  run.host.setCurrentDrive(run.opt.savedDrive);
  LowerInboundFlag(run);
  EndProcess(run.host, 3);
}

void CheckBreak(RunState& run) {
  if (run.closing == RunState::Closing::kNo && run.host.takeBreak()) BreakHandler(run);
}

}  // namespace ek
