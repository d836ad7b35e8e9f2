// A node directory mapped as drive C with an areas file, a status log and a
// host whose console also reaches stderr when the process ends, so that
// death tests can match what a fatal path printed.
#pragma once

#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "log/log.h"
#include "run/run_state.h"
#include "support/console_on_exit_host.h"
#include "support/scratch_dir.h"

namespace ek {

class AreasTest : public ::testing::Test {
 protected:
  AreasTest() {
    host.mapDrive('C', dir.path());
    run.opt.areasFileName = "C:\\Areas.Bbs";
    run.cfg.primaryZone = 1;
    run.cfg.mainAddress = NetAddress{1, 2, 1, 0};
    run.cfg.akas = {run.cfg.mainAddress};
    run.cfg.lastBadMsgs = "C:\\BAD";
    dir.makeDir("BAD");
    OpenStatusLog(run.log, "C:\\Ek.Log");
  }

  void writeAreas(const std::string& text) { dir.writeFile("Areas.Bbs", text); }
  std::string logText() const { return dir.readFile("Ek.Log"); }

  ScratchDir dir;
  ConsoleOnExitHost host;
  RunState run{host};
};

}  // namespace ek
