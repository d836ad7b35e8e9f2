// A node for the tests of runs that end early (killed, a full disk): mail
// of every kind in loose packets and in a zip bundle, each message with a
// subject of its own, and the check that a later run has stored each of
// them exactly once and left nothing half done behind.
#pragma once

#include <map>
#include <random>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace ek::e2e {

// How many kill rounds a kill test runs: EK_KILLS when set to a positive
// number (the long form), 30 otherwise.
int KillCount();

struct OnceTally;
// Prints the figures of a kill test and checks that enough of its kills
// fell inside the runs.
void ReportKills(int kills, int killedMidRun, const OnceTally& total);

// What the check of a node found.
struct OnceTally {
  int messages = 0;  // messages given
  int lost = 0;      // stored nowhere
  int doubled = 0;   // stored more than once (or in the duplicate directory)
  int torn = 0;      // message files not whole (short, no final NUL)
  int leftOver = 0;  // inbound files, unpack directories, journal left
  int marks = 0;     // high water marks above the last message of their area
  std::string notes;  // what was wrong, for the failure message
  bool clean() const { return lost == 0 && doubled == 0 && torn == 0 && leftOver == 0 && marks == 0; }
  void add(const OnceTally& other);
};

class CrashNode {
 public:
  // Lays out the node in `dir`: areas NET_DEV and SYSOPS, netmail, bad and
  // duplicate directories, the inbound with the sample unzip line.
  explicit CrashNode(const ScratchDir& dir);

  // Drops `packets` packets of `perPacket` messages each into the inbound
  // and a zip bundle of two packets of `perPacket` messages; every message
  // is echomail of one of the two areas or netmail to this node, at random.
  void dropMail(std::mt19937& random, int packets, int perPacket);

  // Whether every message dropped is stored exactly once where it belongs.
  OnceTally check() const;

  // Both areas get two more links, 2:250/30 and 2:250/40, which every
  // echomail message is forwarded to.
  void linkTwoNodes();

  // Writes `perArea` local messages (numbers 2 on) into each area, with
  // and without origin lines; a scan sends each to every link of its area.
  void writeLocalMessages(std::mt19937& random, int perArea);

  // Every third local message becomes a private reply to message 2 of its
  // area (given an origin line of 2:250/99 when it has none), and the node
  // sends such replies as netmail: each must be in the netmail directory
  // exactly once.
  void makePrivateReplies();

  // Writes `count` echomail messages for this node into the bad-message
  // directory, as a folder toss finds them there: from 2:250/20, of one of
  // the two areas at random, with SEEN-BY and PATH of 2:250/20.
  void dropFolderMail(std::mt19937& random, int count);

  // A routing file for PACK: the packets of 2:250/30 go into crash and
  // those of 2:250/40 into normal zip bundles.
  void bundleForLinks();

  // The main configuration runs with the small store (20,480 bytes).
  void useSmallStore();

  // Whether each link's .OUT packet is whole and holds every echomail
  // message of its areas exactly once (forwarded or scanned), whether the
  // local messages are all marked as scanned, and whether each area's high
  // water mark is no higher than its last message, where an unbroken run
  // leaves it (one above would pass over the next local message). With bundles, a link's
  // messages are those of its packet and its bundles together, each bundle
  // listed once by the link's flow files, and nothing of PACK's work left.
  OnceTally checkOutbound() const;

 private:
  void readBundles(const std::string& link, std::map<std::string, int>& seen, OnceTally& tally) const;

  const ScratchDir& dir_;
  int next_ = 0;
  std::map<std::string, std::string> where_;  // subject -> directory
  std::vector<std::string> links_;            // the links' .OUT packets
  std::map<std::string, std::string> local_;  // subject -> message file
  std::map<std::string, int> replies_;        // subject -> its netmail copies expected
  bool bundles_ = false;                      // PACK bundles for the links
};

}  // namespace ek::e2e
