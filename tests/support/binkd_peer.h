// The binkd mailer as an interop peer of the end-to-end tests: a config for
// a node on scratch directories, a server on a loopback port and a poll run
// that delivers the outbound and ends. Every process started here is
// stopped by the object that started it.
#pragma once

#include <sys/types.h>

#include <string>

namespace ek_test {

// A TCP port on 127.0.0.1 that nothing listens on at the moment.
int FreeLoopbackPort();

struct BinkdNode {
  std::string address;   // "2:250/10"
  std::string outbound;  // host directory of the zone's outbound
  std::string inbound;   // host directory for received files
  std::string work;      // binkd.cfg, binkd.log, binkd.pid go here
  int port = 0;          // the server's loopback port
};

// Writes <work>/binkd.cfg for `self`, with `peer` reached on 127.0.0.1 and
// the session password `password`. Returns the config's path.
std::string WriteBinkdConfig(const BinkdNode& self, const BinkdNode& peer, const std::string& password);

// `binkd -s` for a node, listening on 127.0.0.1 only.
class BinkdServer {
 public:
  explicit BinkdServer(const BinkdNode& node, const std::string& config);
  ~BinkdServer();
  BinkdServer(const BinkdServer&) = delete;
  BinkdServer& operator=(const BinkdServer&) = delete;

  // True once the port accepts connections (within `seconds`).
  bool waitListening(int seconds);
  // SIGTERM, then SIGKILL when it has not ended within a few seconds.
  void stop();

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

// `binkd -p`: calls the nodes that have mail waiting, delivers it and ends.
// Its exit code, or -1 when it could not be started or was killed after
// `seconds`.
int RunBinkdPoll(const std::string& config, int seconds);

}  // namespace ek_test
