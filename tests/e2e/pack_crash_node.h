// A node for the tests of PACK runs that end early: an outbound with
// packets for several links and a routing file that bundles them with the
// real zip and arj, routes a net through its hub, changes a flavour, puts a
// packet onto another, reflavours a flow file onto another and hostroutes,
// each message with a subject of its own, local netmail in the netmail
// folder for two of the links (and, for a TOSS, inbound packets
// that pkt_forward bundles for another node); and the check that a later
// run has put each of them exactly once where it is to be sent.
#pragma once

#include <map>
#include <random>
#include <string>
#include <vector>

#include "e2e/crash_node.h"
#include "support/scratch_dir.h"

namespace ek::e2e {

class PackCrashNode {
 public:
  // Lays out the node (2:250/10, outbound C:\Outbound) in `dir` with its
  // packets, the files already waiting, and the routing file; with
  // `forwarded`, also two packets for 2:250/90 in the inbound.
  PackCrashNode(const ScratchDir& dir, std::mt19937& random, bool forwarded = false);

  // The environment ek runs in on this node.
  std::vector<std::pair<std::string, std::string>> environment() const;

  // Whether every message is in its place once (a bundle for the node, or a
  // packet), no packet torn, each bundle listed once by the flow files and
  // each line of the flow files that were there kept once, nothing else left.
  OnceTally check() const;

 private:
  void packet(const std::string& name, int net, int node, const std::string& place, int messages,
              int fromNode = 10);

  const ScratchDir& dir_;
  std::mt19937& random_;
  int next_ = 0;
  std::map<std::string, std::string> where_;  // subject -> place
  std::vector<std::string> flowLines_;        // lines of 2:250/80's flow files before the run
};

}  // namespace ek::e2e
