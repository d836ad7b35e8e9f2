// A FaultHost for death tests: the console text it keeps in memory is written
// to stderr when the process ends, so the test can match what the run printed.
#pragma once

#include <cstdio>
#include <string>

#include "support/fault_host.h"

namespace ek {

class ConsoleOnExitHost : public FaultHost {
 public:
  [[noreturn]] void exitProcess(int code) override {
    std::string text = console();
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
    FaultHost::exitProcess(code);
  }
};

}  // namespace ek
