/*
 * Runs the binary with pipes on its stdout and stderr and gathers what it prints and how it ended.
 * The constructor builds the arguments and environment, forks and keeps the read ends; wait()
 * drains both pipes to their end and then reaps the child. The result can be collected once, and
 * the destructor kills and reaps a child nobody waited for. RunEk does the whole sequence in one
 * call.
 */
#include "support/ek_runner.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace ek_test {

namespace {

bool IsRunnerControlled(const std::string& entry) {
  // The names include the equals sign so that only the exact variable matches: EK=x is dropped but
  // EKO=x is kept. EK_DRIVE_ is a true prefix and drops every variable that starts with it.
  static const char* const kNames[] = {"BBSCONFIG=", "EKCFG=", "EK="};
  for (const char* name : kNames) {
    if (entry.rfind(name, 0) == 0) return true;
  }
  return entry.rfind("EK_DRIVE_", 0) == 0;
}

std::vector<std::string> ChildEnvironment(const EnvList& env) {
  std::vector<std::string> out;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry(*e);
    if (IsRunnerControlled(entry)) continue;
    bool replaced = false;
    for (const auto& [name, value] : env) {
      // Inherited entries that env sets again are left out, so the child never sees two values for
      // one name.
      if (entry.rfind(name + "=", 0) == 0) replaced = true;
    }
    if (!replaced) out.push_back(entry);
  }
  for (const auto& [name, value] : env) out.push_back(name + "=" + value);
  return out;
}

void AppendAvailable(int& fd, std::string& into) {
  char buffer[4096];
  ssize_t n = ::read(fd, buffer, sizeof buffer);
  if (n > 0) {
    // A read of 0 is end of file. That or a real error closes the descriptor and sets the caller's
    // variable to -1, which is how wait() knows the stream is finished.
    into.append(buffer, static_cast<size_t>(n));
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    ::close(fd);
    fd = -1;
  }
}

int64_t MonotonicSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec;
}

}  // namespace

EkProcess::EkProcess(const EkOptions& options) : safetySeconds_(options.safetySeconds) {
  int outPipe[2];
  int errPipe[2];
  // Close-on-exec drops the child's original pipe ends at execve, while the copies dup2 makes on 1
  // and 2 stay open.
  if (::pipe2(outPipe, O_CLOEXEC) != 0) return;
  if (::pipe2(errPipe, O_CLOEXEC) != 0) {
    ::close(outPipe[0]);
    ::close(outPipe[1]);
    return;
  }
  // Everything the child needs is made before the fork.
  std::vector<std::string> argv{EK_BINARY};
  argv.insert(argv.end(), options.args.begin(), options.args.end());
  std::vector<std::string> envp = ChildEnvironment(options.env);
  std::vector<char*> argvPtrs;
  // The pointers lead into the strings of argv and envp, so those vectors must stay unchanged
  // until execve.
  for (auto& a : argv) argvPtrs.push_back(a.data());
  argvPtrs.push_back(nullptr);
  std::vector<char*> envPtrs;
  for (auto& e : envp) envPtrs.push_back(e.data());
  envPtrs.push_back(nullptr);

  pid_ = ::fork();
  if (pid_ == 0) {
    int devNull = ::open("/dev/null", O_RDONLY);
    if (devNull >= 0) ::dup2(devNull, 0);
    ::dup2(outPipe[1], 1);
    ::dup2(errPipe[1], 2);
    // The test runner may block or ignore signals; the child starts clean.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    // Each setup failure has its own exit code: 125 for the size limit, 126 for the directory, 127
    // for the exec.
    if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) _exit(126);
    if (options.fileSizeLimit > 0) {
      struct rlimit limit;
      limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(options.fileSizeLimit);
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
    }
    ::execve(argvPtrs[0], argvPtrs.data(), envPtrs.data());
    _exit(127);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  // The parent has just closed its write ends; while it held them, the reads would never reach end
  // of file.
  outFd_ = outPipe[0];
  errFd_ = errPipe[0];
  if (pid_ < 0) {
    ::close(outFd_);
    ::close(errFd_);
    outFd_ = errFd_ = -1;
  }
}

EkProcess::~EkProcess() {
  if (started() && !waited_) {
    ::kill(pid_, SIGKILL);
    wait();
  }
}

void EkProcess::sendSignal(int signal) {
  if (started() && !waited_) ::kill(pid_, signal);
}

EkResult EkProcess::wait() {
  EkResult result;
  // A child that never started, or a second call, yields the default result with exitCode -1.
  if (!started() || waited_) return result;
  int64_t deadline = MonotonicSeconds() + safetySeconds_;
  while (outFd_ >= 0 || errFd_ >= 0) {
    pollfd fds[2];
    nfds_t count = 0;
    if (outFd_ >= 0) fds[count++] = {outFd_, POLLIN, 0};
    if (errFd_ >= 0) fds[count++] = {errFd_, POLLIN, 0};
    // Both pipes are watched together, since a child blocked on a full stderr pipe would never
    // finish stdout. The one-second timeout lets the deadline be checked even when the child is
    // silent.
    int ready = ::poll(fds, count, 1000);
    if (ready < 0 && errno != EINTR) break;
    if (MonotonicSeconds() > deadline && !result.timedOut) {
      result.timedOut = true;
      ::kill(pid_, SIGKILL);
    }
    for (nfds_t i = 0; i < count; ++i) {
      // Any event counts, not just POLLIN: a hang-up alone must still lead to the read that sees
      // end of file. After an interrupted poll, revents is still the 0 set above.
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == outFd_) AppendAvailable(outFd_, result.out);
      else if (fds[i].fd == errFd_) AppendAvailable(errFd_, result.err);
    }
  }
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  waited_ = true;
  if (WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.termSignal = WTERMSIG(status);
  }
  return result;
}

EkResult RunEk(const EkOptions& options) {
  EkProcess process(options);
  return process.wait();
}

EkResult RunEk(const std::vector<std::string>& args, const std::string& cwd, const EnvList& env) {
  EkOptions options;
  options.args = args;
  options.cwd = cwd;
  options.env = env;
  return RunEk(options);
}

}  // namespace ek_test
