// A scratch node for the bundling tests: drive C mapped to a scratch
// directory, this node 2:250/10, outbound C:\OUT, netmail C:\NETMAIL, the
// status log open, the zip packer defined, the current directory C:\WORK.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log/log.h"
#include "run/run_state.h"
#include "support/fault_host.h"
#include "support/outside_program.h"
#include "support/scratch_dir.h"

namespace ek {

class BundleTest : public ::testing::Test {
 protected:
  static constexpr NetAddress kUs{2, 250, 10, 0};
  static constexpr NetAddress kLink{2, 250, 20, 0};  // bundles 0000fff6.*, flow 00fa0014.?LO

  BundleTest() : run(host) {
    host.mapDrive('C', dir.path());
    host.setNow(LocalTime{2024, 3, 18, 12, 30, 40, 1, 0});  // a Monday
    host.setEnv("COMSPEC", std::nullopt);
    for (const char* d : {"OUT", "NETMAIL", "WORK"}) dir.makeDir(d);
    host.changeDirectory("C:\\WORK");
    Config& cfg = run.cfg;
    cfg.mainAddress = kUs;
    cfg.akas = {kUs};
    cfg.primaryZone = 2;
    cfg.netmailDir = "C:\\NETMAIL";
    cfg.messageDirs = {"C:\\NETMAIL"};
    cfg.outbound = {OutboundArea{"C:\\OUT", 2, {}}};
    cfg.packers = {PackerDef{"zip", "zip", "-j -q"}};
    cfg.arcmailDayLetters = "MO";
    run.log.verbose = true;
    run.outbound.packJournal = dir.path("EKPACK.JNL");
  }

  void SetUp() override { ASSERT_TRUE(OpenStatusLog(run.log, "C:\\EK.LOG")); }

  std::string log() const { return dir.readFile("EK.LOG"); }
  // The "#" line of a bundle in C:\OUT as a flow file holds it.
  std::string flowLine(const std::string& bundle) const { return "#" + dir.path("OUT/" + bundle) + "\r\n"; }

  ScratchDir dir;
  FaultHost host;
  RunState run;
};

}  // namespace ek
