// Runs the real ek binary (EK_BINARY) for end-to-end tests: arguments,
// environment and working directory in; stdout, stderr and the exit code out.
//
// The child gets the test's environment without the variables that choose
// the configuration file or map drives (BBSCONFIG, EKCFG, EK, EK_DRIVE_*), so
// a run sees only what the test gives it in `env`. Scratch node directories:
// support/scratch_dir.h.
#pragma once

#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace ek_test {

using EnvList = std::vector<std::pair<std::string, std::string>>;

struct EkResult {
  int exitCode = -1;    // exit status, or -1 when ended by a signal
  int termSignal = 0;   // the signal that ended it, or 0
  bool timedOut = false;  // killed by the runner's safety limit
  std::string out;      // stdout
  std::string err;      // stderr
};

struct EkOptions {
  std::vector<std::string> args;  // without argv[0]
  std::string cwd;                // empty: the test's own directory
  EnvList env;                    // set or replaced in the child
  int safetySeconds = 120;        // a hung child is killed after this
  long fileSizeLimit = 0;         // RLIMIT_FSIZE of the child in bytes, 0 none
};

// Starts ek; the output is collected by wait().
class EkProcess {
 public:
  explicit EkProcess(const EkOptions& options);
  ~EkProcess();
  EkProcess(const EkProcess&) = delete;
  EkProcess& operator=(const EkProcess&) = delete;

  pid_t pid() const { return pid_; }
  bool started() const { return pid_ > 0; }
  void sendSignal(int signal);
  // Reads stdout and stderr to their end and reaps the child.
  EkResult wait();

 private:
  pid_t pid_ = -1;
  int outFd_ = -1;
  int errFd_ = -1;
  int safetySeconds_ = 120;
  bool waited_ = false;
};

// Runs ek to its end.
EkResult RunEk(const EkOptions& options);
EkResult RunEk(const std::vector<std::string>& args, const std::string& cwd = "",
               const EnvList& env = {});

}  // namespace ek_test
