/*
 * Records the state of the host, then fills the run with its defaults. The command line is read
 * afterwards and overrides them.
 */
#include "driver/banner.h"
#include "driver/command_line.h"
#include "driver/run_sequence.h"
#include "driver/start_up.h"
#include "run/run_state.h"

namespace ek {

void StartUp(RunState& run) {
  Host& host = run.host;
  // Drive and break checking are saved before anything changes them; ExitRun puts both back.
  run.opt.savedDrive = host.currentDrive();
  run.opt.savedBreakChecking = host.breakChecking();
  // Checking stays off until the handler is in place.
  host.setBreakChecking(false);
  host.installBreakHandler();
  host.setBreakChecking(true);

  run.opt.startSeconds = host.secondsSince1970();
  run.opt.startTime = host.now();
  run.opt.startDirectory = host.hostPath(".");
  // A fresh record holds the zeros and the defaults that are not zero.
  run.cfg = Config{};
  run.opt.configFileName = ConfigFileFromEnvironment(host);
  run.opt.areasFileName = "Areas.Bbs";
  run.opt.highWaterMarkNumber = 1;
  run.totals = RunTotals{};
  run.opt.reportTime = host.now();

  run.opt.versionText = MakeVersionText();
  host.print(BannerText(run.opt.versionText));
}

}  // namespace ek
