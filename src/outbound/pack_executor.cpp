/*
 * Walks the routing command table in slot order and hands each slot to the function for its verb.
 * All of them work on the same RunState. DOS commands and netmail scans are carried out here, the
 * other verbs by functions of their own. Packets still open are closed before the first command.
 */
#include "outbound/pack_executor.h"

#include <string>

#include "base/format.h"
#include "base/text_edit.h"
#include "config/routing_tables.h"
#include "exec/interpreter.h"
#include "exec/run_command.h"
#include "log/log.h"
#include "outbound/change_leave.h"
#include "outbound/file_verbs.h"
#include "outbound/hostroute.h"
#include "outbound/open_packets.h"
#include "outbound/poll.h"
#include "outbound/send_route.h"
#include "run/run_state.h"

namespace ek {

namespace {

constexpr uint16_t kDosParagraphs = 0xFFFF;  // always swap

// With swap at 0 the whole text goes to the command interpreter. Otherwise the first word is the
// program and the rest, past the blanks, its arguments: "LIST a b" runs LIST with "a b".
void RunDos(RunState& run, const std::string& text) {
  Host& host = run.host;
  if (run.cfg.swap == 0) {
    host.print(Format("DOS (%lu kbytes free):\n", static_cast<unsigned long>(host.availableMemory() / 1024)));
    if (RunThroughInterpreter(host, run.runner, text) < 0) {
      LogMessage(run.log, Format("!Unable to execute DOS '%s'", text.c_str()));
    }
    return;
  }
  size_t end = WordEnd(text);
  std::string program = text.substr(0, end);
  std::string arguments = text.substr(SkipBlanks(text, end));
  uint16_t result = RunCommand(host, run.runner, program, arguments, run.cfg.swap, kDosParagraphs);
  // Results up to 255 pass without a log line, non-zero ones included; 256 is logged as
  // "return=256 (0x100)".
  if (result > 255) {
    LogMessage(run.log, Format("!Unable to execute DOS '%s' return=%d (0x%x)", text.c_str(), result, result));
  }
}

void RunNetmailScan(RunState& run, const std::string& folder, const NetmailFolderPass& folderPass) {
  RunOptions& opt = run.opt;
  // The guard keeps a pack started from inside the folder pass from starting a further pass.
  if (opt.netmailScanGuard || !folderPass) return;
  opt.netmailScanGuard = true;
  int mode = opt.runMode;
  opt.runMode = kModeNone;
  folderPass(run, folder);
  opt.runMode = mode;
  // Packets are closed with the run mode restored but the guard still set.
  CloseOpenPackets(run);
  opt.netmailScanGuard = false;
}

}  // namespace

void RunPackCommands(RunState& run, const NetmailFolderPass& folderPass) {
  Host& host = run.host;
  RunOptions& opt = run.opt;
  opt.netmailPass = true;
  CloseOpenPackets(run);
  Progress(run.log, "\nSearching outbound area(s)...\n");
  if (opt.debugLevel != 0) {
    host.print(Format(" %d pack commands located\n", static_cast<int>(run.routing.commands.size())));
  }
  for (size_t slot = 0; slot < run.routing.commands.size(); ++slot) {
    const RouteSlot& command = run.routing.commands[slot];
    if (opt.debugLevel != 0) host.print(Format("\n %3d: type %d", static_cast<int>(slot), command.type));
    switch (command.type) {
      case kVerbChange: RunChange(run, command.command); break;
      case kVerbSend: RunSend(run, command.command); break;
      case kVerbRoute: RunRoute(run, command.command); break;
      case kVerbPoll: RunPoll(run, command.command); break;
      case kVerbAttach: RunAttach(run, command.command); break;
      case kVerbGet: RunGet(run, command.command); break;
      case kVerbDos: RunDos(run, command.text); break;
      case kVerbUpdate: RunUpdate(run, command.command); break;
      case kVerbLeave: RunLeave(run, command.command); break;
      case kVerbUnleave: RunUnleave(run, command.command); break;
      case kVerbNetmailScan: RunNetmailScan(run, command.text, folderPass); break;
      case kVerbHostroute: RunHostroute(run); break;
    }
  }
  // A command may have left another drive current.
  host.setCurrentDrive(opt.savedDrive);
}

}  // namespace ek
