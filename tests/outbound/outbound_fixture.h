// A node mapped as drive C with the outbound directory C:\OUT for zone 2
// (main address 2:250/1), a status log and a pinned clock
// (04 Jul 2026 09:05:03).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "log/log.h"
#include "run/run_state.h"
#include "support/console_on_exit_host.h"
#include "support/scratch_dir.h"

namespace ek {

class OutboundTest : public ::testing::Test {
 protected:
  OutboundTest() {
    host.mapDrive('C', dir.path());
    host.setNow(LocalTime{2026, 7, 4, 9, 5, 3});
    dir.makeDir("OUT");
    run.cfg.mainAddress = {2, 250, 1, 0};
    run.cfg.akas = {run.cfg.mainAddress};
    run.cfg.primaryZone = 2;
    run.cfg.outbound = {OutboundArea{"C:\\OUT", 2, {}}};
    OpenStatusLog(run.log, "C:\\Ek.Log");
    run.outbound.packJournal = dir.path("EKPACK.JNL");
  }

  std::string logText() const { return dir.readFile("Ek.Log"); }

  static uint16_t WordAt(const std::string& bytes, size_t offset) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[offset]) |
                                 (static_cast<uint8_t>(bytes[offset + 1]) << 8));
  }

  ScratchDir dir;
  ConsoleOnExitHost host;
  RunState run{host};
};

}  // namespace ek
