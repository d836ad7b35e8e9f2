// A node directory mapped as drive C with an area directory C:\AREA, a status
// log, and a pinned clock (04 Jul 2026 09:05:03). The console, and the drive
// current at the end, reach stderr when the process ends, so death tests can
// match them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <string>

#include "log/log.h"
#include "run/run_state.h"
#include "msgbase/msg_header.h"
#include "support/fault_host.h"
#include "support/scratch_dir.h"

namespace ek {

class ConsoleAtExitHost : public FaultHost {
 public:
  [[noreturn]] void exitProcess(int code) override {
    std::cerr << console() << "[ended on drive " << currentDrive() << "]" << std::flush;
    FaultHost::exitProcess(code);
  }
};

class MsgBaseTest : public ::testing::Test {
 protected:
  MsgBaseTest() {
    host.mapDrive('C', dir.path());
    host.setNow(LocalTime{2026, 7, 4, 9, 5, 3});
    dir.makeDir("AREA");
    run.areas.current.directory = "C:\\AREA";
    OpenStatusLog(run.log, "C:\\Ek.Log");
  }

  std::string logText() const { return dir.readFile("Ek.Log"); }

  static std::string HeaderBytes(const MsgHeader& header) {
    uint8_t bytes[kMsgHeaderSize];
    EncodeMsgHeader(header, bytes);
    return std::string(reinterpret_cast<const char*>(bytes), kMsgHeaderSize);
  }

  static uint16_t WordAt(const std::string& bytes, size_t offset) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[offset]) |
                                 (static_cast<uint8_t>(bytes[offset + 1]) << 8));
  }

  ScratchDir dir;
  ConsoleAtExitHost host;
  RunState run{host};
};

}  // namespace ek
