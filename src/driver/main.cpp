// The ek program: one run of the EchoMail processor on the host system.
#include <string>
#include <vector>

#include "driver/run_sequence.h"
#include "run/run_state.h"
#include "platform/posix_host.h"

int main(int argc, char** argv) {
  ek::PosixHost host;
  ek::RunState run(host);
  std::vector<std::string> args(argv + 1, argv + argc);
  ek::RunProgram(run, args);
}
