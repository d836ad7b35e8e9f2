/*
 * Runs the binkd mailer as a child process for tests. A test takes port numbers, writes one config
 * per node with WriteBinkdConfig, then hands its path to a BinkdServer or to RunBinkdPoll. Both
 * start binkd through the same fork helper, which puts it in its own process group, and end a
 * lingering one by signalling that group. The server should be seen listening before another node
 * polls it.
 */
#include "support/binkd_peer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace ek_test {

namespace {

sockaddr_in Loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

pid_t StartBinkd(const std::string& option, const std::string& config) {
  // A failed fork comes back as -1 for the caller to test. A failed exec shows only later, as exit
  // code 127 in the child's wait status.
  pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);  // its session children go with it
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
    }
    execlp("binkd", "binkd", option.c_str(), config.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// Waits up to `seconds` for the child; its wait status, or -1 on time out.
int WaitFor(pid_t pid, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    int status = 0;
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return status;
    // An error here, such as ECHILD for a child already reaped, ends the wait at once instead of
    // running out the time.
    if (done < 0) return -1;
    if (std::chrono::steady_clock::now() >= end) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Ends the binkd started as `pid` and the session processes of its group.
void Kill(pid_t pid) {
  // The negative pid addresses the whole group, which exists because the child made itself its
  // leader in StartBinkd.
  kill(-pid, SIGTERM);
  if (WaitFor(pid, 5) == -1) {
    kill(-pid, SIGKILL);
    WaitFor(pid, 5);
  }
}

}  // namespace

int FreeLoopbackPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  // Binding to port 0 lets the kernel choose a free port, and getsockname reads the choice back.
  // Any failure leaves the result 0.
  sockaddr_in a = Loopback(0);
  socklen_t length = sizeof a;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) == 0) {
    port = ntohs(a.sin_port);
  }
  close(fd);
  return port;
}

std::string WriteBinkdConfig(const BinkdNode& self, const BinkdNode& peer, const std::string& password) {
  const std::string path = self.work + "/binkd.cfg";
  std::ofstream cfg(path, std::ios::binary | std::ios::trunc);
  // The stream closes on return, so the file is complete before the caller can start binkd with
  // it.
  cfg << "domain fidonet " << self.outbound << " 2\n"
      << "address " << self.address << "@fidonet\n"
      << "sysname \"EK test " << self.address << "\"\n"
      << "location \"loopback\"\n"
      << "sysop \"Test Sysop\"\n"
      << "nodeinfo 115200,TCP,BINKP\n"
      << "log " << self.work << "/binkd.log\n"
      << "loglevel 6\n"
      << "conlog 0\n"
      << "iport " << self.port << "\n"
      << "bindaddr 127.0.0.1\n"
      << "pid-file " << self.work << "/binkd.pid\n"
      << "inbound " << self.inbound << "\n"
      << "inbound-nonsecure " << self.inbound << "\n"
      << "remove-try-files\n"
      << "node " << peer.address << "@fidonet 127.0.0.1:" << peer.port << " " << password << "\n";
  return path;
}

BinkdServer::BinkdServer(const BinkdNode& node, const std::string& config)
    : pid_(StartBinkd("-s", config)), port_(node.port) {}

BinkdServer::~BinkdServer() { stop(); }

bool BinkdServer::waitListening(int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (pid_ > 0 && std::chrono::steady_clock::now() < end) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = Loopback(port_);
    const bool up = fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    if (fd >= 0) close(fd);
    if (up) return true;
    // A binkd that ended early is reaped here, and pid_ is cleared so that stop() does not signal
    // a pid that is no longer ours.
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

void BinkdServer::stop() {
  if (pid_ > 0) Kill(pid_);
  pid_ = -1;
}

int RunBinkdPoll(const std::string& config, int seconds) {
  pid_t pid = StartBinkd("-p", config);
  if (pid < 0) return -1;
  const int status = WaitFor(pid, seconds);
  if (status == -1) {
    Kill(pid);
    return -1;
  }
  // The raw wait status has to be decoded: on Linux exit code 1 arrives as 256. Death by a signal
  // also gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace ek_test
