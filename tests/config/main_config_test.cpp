/*
 * Feeds small configuration texts to LoadMainConfig and checks the settings, warnings and fatal
 * ends that result. Load writes a text to a scratch directory mapped as drive C and reads it into
 * a new RunState; tests that must preset something, or that expect the process to end, build the
 * RunState themselves. Most texts include kRequired, since a load without those settings ends the
 * process. The host belongs to the fixture: its clock and planned failures must be set before a
 * load, and its state is shared by the loads of one test.
 */
#include "driver/load_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <functional>
#include <memory>
#include <string>

#include "config/keyword_table.h"
#include "base/keyword.h"
#include "run/run_state.h"
#include "support/console_on_exit_host.h"
#include "support/scratch_dir.h"

namespace ek {
namespace {

using namespace std::string_literals;

// Death tests see the console on stderr; reads can be made to fail.
class ReadFailingHost : public ConsoleOnExitHost {
 public:
  // When set, reading a file opened for reading fails after that many bytes.
  std::optional<size_t> readFailsAfter;

  std::unique_ptr<File> open(std::string_view path, OpenMode mode) override;
};

// Wraps an open file and lets a set number of bytes through before reads fail. It owns the inner
// file, and everything but read is passed straight on to it.
class FailingReadFile : public File {
 public:
  FailingReadFile(std::unique_ptr<File> inner, size_t good) : inner_(std::move(inner)), good_(good) {}
  // With good_ at 20, a request for 4096 bytes is cut to 20 and succeeds as a short read; the next
  // call returns -1. The caller thus gets real data first and meets the error in the middle of the
  // file.
  long read(void* buffer, size_t count) override {
    if (good_ == 0) return -1;
    long got = inner_->read(buffer, std::min(count, good_));
    // Charges the bytes really delivered, not those asked for. A result of 0 or -1 must stay out
    // of the sum: -1 cast to size_t would make good_ grow by one.
    if (got > 0) good_ -= static_cast<size_t>(got);
    return got;
  }
  long write(const void* buffer, size_t count) override { return inner_->write(buffer, count); }
  // Seeking back does not refill good_, which counts bytes delivered over the life of the file and
  // not a position in it.
  bool seek(int64_t offset, Whence whence) override { return inner_->seek(offset, whence); }
  int64_t tell() override { return inner_->tell(); }
  int64_t size() override { return inner_->size(); }
  bool truncate(int64_t length) override { return inner_->truncate(length); }
  bool flush() override { return inner_->flush(); }
  bool close() override { return inner_->close(); }

 private:
  std::unique_ptr<File> inner_;
  size_t good_;
};

// Wraps a file just when it opened, the mode is Read and a limit is set. A status log opened for
// appending therefore keeps working while the configuration file fails, and a failed open still
// comes back as null.
std::unique_ptr<File> ReadFailingHost::open(std::string_view path, OpenMode mode) {
  std::unique_ptr<File> file = FaultHost::open(path, mode);
  if (file && mode == OpenMode::Read && readFailsAfter) {
    return std::make_unique<FailingReadFile>(std::move(file), *readFailsAfter);
  }
  return file;
}

// The three settings without which no run starts.
constexpr char kRequired[] =
    "define_packer arc pkpak a\n"
    "netmail c:\\net\n"
    "outbound c:\\out\n";

// Shared by the plain tests and, through an alias, the death tests. The directory made here is the
// one kRequired names as netmail.
class MainConfigTest : public ::testing::Test {
 protected:
  MainConfigTest() {
    host.mapDrive('C', dir.path());
    dir.makeDir("net");
  }

  // Writes the file and reads it into a fresh run.
  std::unique_ptr<RunState> Load(const std::string& body) {
    dir.writeFile("Ek.Cfg", body);
    // Each call starts from default settings, so nothing read from an earlier text can leak into
    // the next check. Load returns just for texts the reader accepts; a fatal one ends the process
    // inside LoadMainConfig.
    auto run = std::make_unique<RunState>(host);
    run->opt.configFileName = "C:\\Ek.Cfg";
    LoadMainConfig(*run);
    return run;
  }

  // Members are destroyed in reverse order, so the host goes before the directory it maps. Runs
  // are locals of the tests and are gone before either.
  ScratchDir dir;
  ReadFailingHost host;
};

// As lines follow kRequired, one packer, one outbound area and the netmail entry of messageDirs
// are already there when check looks at the result. Sizes and indexes in the checks count them in.
struct EffectCase {
  const char* lines;  // read after the required settings
  std::function<void(const RunState&)> check;
};

TEST_F(MainConfigTest, KeywordEffects) {
  const EffectCase cases[] = {
      {"Address 2:250/10 ; the main address\n",
       [](const RunState& r) {
         // One address line fills three places: the main address, entry 0 of the akas and entry 0
         // of the seen additions. The text after the semicolon is dropped.
         EXPECT_EQ(r.cfg.mainAddress, (NetAddress{2, 250, 10, 0}));
         ASSERT_EQ(r.cfg.akas.size(), 1u);
         EXPECT_EQ(r.cfg.akas[0], r.cfg.mainAddress);
         EXPECT_EQ(r.cfg.seenAdditions[0], r.cfg.mainAddress);
       }},
      {"sysop John Doe   \n", [](const RunState& r) { EXPECT_EQ(r.cfg.sysop, "john doe"); }},
      {"sysop John % Doe\n", [](const RunState& r) { EXPECT_EQ(r.cfg.sysop, "john"); }},
      {"\t  sysop\tJohn\tDoe\r\n", [](const RunState& r) { EXPECT_EQ(r.cfg.sysop, "john doe"); }},
      // The argument begins right after the keyword, letters and all.
      {"sysopx y\n", [](const RunState& r) { EXPECT_EQ(r.cfg.sysop, "x y"); }},
      {"address2:250/10\n",
       [](const RunState& r) { EXPECT_EQ(r.cfg.mainAddress, (NetAddress{2, 250, 10, 0})); }},
      {"secured\n", [](const RunState& r) { EXPECT_TRUE(r.cfg.secure); }},
      {"zip_unpack 1 pkunzip pkunzip -o %s -d\narc_unpack 2 pkxarc pkxarc -r\n",
       [](const RunState& r) {
         ASSERT_EQ(r.cfg.unpack[kArcZip].size(), 1u);
         // This command already holds %s and is stored unchanged. The arc one has none, so " %s"
         // is added at its end: "pkxarc -r" becomes "pkxarc -r %s".
         EXPECT_EQ(r.cfg.unpack[kArcZip][0].command, "pkunzip -o %s -d");
         EXPECT_EQ(r.cfg.unpack[kArcZip][0].name, "pkunzip");
         ASSERT_EQ(r.cfg.unpack[kArcArc].size(), 1u);
         EXPECT_EQ(r.cfg.unpack[kArcArc][0].level, 2);
         EXPECT_EQ(r.cfg.unpack[kArcArc][0].command, "pkxarc -r %s");
       }},
      {"primary_zone 2\naddress 250/10\npassword 1:2/3 SeCrEtPassWord\n",
       [](const RunState& r) {
         // The explicit zone 1 wins over primary zone 2. The password is lowercased and cut to
         // nine characters, so the fourteen of SeCrEtPassWord end as "secretpas".
         ASSERT_EQ(r.cfg.passwords.size(), 1u);
         EXPECT_EQ(r.cfg.passwords[0].address, (NetAddress{1, 2, 3, 0}));
         EXPECT_EQ(r.cfg.passwords[0].password, "secretpas");
       }},
      {"primary_zone 2\naddress 2:250/10\naka 7 1:1/1\naka 3/4\n",
       [](const RunState& r) {
         // An aka line takes its first address and ignores the rest, so 1:1/1 is not stored.
         // Missing parts are filled in: 7 becomes 2:250/7 and 3/4 becomes 2:3/4.
         ASSERT_EQ(r.cfg.akas.size(), 3u);
         EXPECT_EQ(r.cfg.akas[1], (NetAddress{2, 250, 7, 0}));
         EXPECT_EQ(r.cfg.akas[2], (NetAddress{2, 3, 4, 0}));
       }},
      {"aka 1:1/1\naddress 2:250/10\n",  // entry 0 stays for the main address
       [](const RunState& r) {
         ASSERT_EQ(r.cfg.akas.size(), 2u);
         EXPECT_EQ(r.cfg.akas[0], (NetAddress{2, 250, 10, 0}));
         EXPECT_EQ(r.cfg.akas[1], (NetAddress{1, 1, 1, 0}));
       }},
      {"primary_zone 2\naddress 2:250/10\nadd_to_seen 1 2 3\n"
       "add_to_seen 1 2 3 4 5 6 7 8 9 10 11 12\n",
       [](const RunState& r) {
         // The list holds ten entries with the main address first, which leaves room for nodes 1
         // to 9; 10, 11 and 12 are dropped. The second line replaces the first: had it been
         // appended after 1 2 3, entry 9 would be node 6.
         ASSERT_EQ(r.cfg.seenAdditions.size(), 10u);
         EXPECT_EQ(r.cfg.seenAdditions[0], (NetAddress{2, 250, 10, 0}));
         EXPECT_EQ(r.cfg.seenAdditions[9], (NetAddress{2, 250, 9, 0}));
       }},
      {"boss_node 2:250/0\npoint_network 30000\n",
       [](const RunState& r) {
         EXPECT_EQ(r.cfg.bossNode, (NetAddress{2, 250, 0, 0}));
         EXPECT_EQ(r.cfg.pointNetwork, 30000);
       }},
      {"", [](const RunState& r) {
         // With kRequired alone these are the defaults. An unset boss node is marked by kNoAddress
         // in its zone, and the single message directory is the netmail one.
         EXPECT_EQ(r.cfg.bossNode.zone, kNoAddress);
         EXPECT_EQ(r.cfg.bufferSize, 32767);
         EXPECT_EQ(r.cfg.sysop, "SysOp");
         EXPECT_EQ(r.cfg.dupes, 2000);
         EXPECT_EQ(r.cfg.maxMsgs, 65535);
         EXPECT_EQ(r.cfg.swap, 0);
         EXPECT_EQ(r.cfg.messageDirs.size(), 1u);
         EXPECT_TRUE(r.opt.implicitNetmailPass);
       }},
      {"netmail noscan C:\\FD\\NETMAIL\\\n",
       [](const RunState& r) {
         // kRequired has already set c:\net, so this line replaces the netmail directory and entry
         // 0 of messageDirs instead of adding to them. The final backslash is removed and each
         // path part is capitalised.
         EXPECT_EQ(r.cfg.netmailDir, "C:\\Fd\\Netmail");
         EXPECT_EQ(r.cfg.messageDirs[0], "C:\\Fd\\Netmail");
         EXPECT_TRUE(r.cfg.netmailNoScan);
       }},
      {"bad_msgs c:\\bad1\\\nbad_msgs c:\\bad2\n",
       [](const RunState& r) {
         // Entry 0 belongs to netmail, so bad message directories start at index 1 in the order
         // written, and lastBadMsgs follows the latest line.
         ASSERT_EQ(r.cfg.messageDirs.size(), 3u);
         EXPECT_EQ(r.cfg.messageDirs[1], "C:\\Bad1");
         EXPECT_EQ(r.cfg.messageDirs[2], "C:\\Bad2");
         EXPECT_EQ(r.cfg.lastBadMsgs, "C:\\Bad2");
       }},
      {"netfile c:\\in0\nnetfile notoss c:\\in1\nnetfile NOPKT c:\\in2\n"
       "netfile noarcmailc:\\in3\n",
       [](const RunState& r) {
         // The option word is matched as a prefix in either letter case. In "noarcmailc:\in3" the
         // path therefore begins directly after the option, without a blank between them.
         ASSERT_EQ(r.cfg.inbound.size(), 4u);
         EXPECT_EQ(r.cfg.inbound[0].options, 0);
         EXPECT_EQ(r.cfg.inbound[1].options, kInNoToss);
         EXPECT_EQ(r.cfg.inbound[2].options, kInNoPkt);
         EXPECT_EQ(r.cfg.inbound[3].options, kInNoArcmail);
         EXPECT_EQ(r.cfg.inbound[3].directory, "C:\\In3");
       }},
      {"flags c:\\flags\\\nsave_dupes c:\\dupes\\ x\necho_toss_log c:\\echo.log\n",
       [](const RunState& r) {
         EXPECT_EQ(r.cfg.flagsDir, "C:\\Flags");
         EXPECT_EQ(r.cfg.saveDupesDir, "C:\\Dupes");
         EXPECT_EQ(r.cfg.echoTossLog, "C:\\Echo.Log");
       }},
      {"areasfile c:\\fido\\echo.bbs\n",
       [](const RunState& r) { EXPECT_EQ(r.opt.areasFileName, "C:\\Fido\\Echo.Bbs"); }},
      {"routing_config_file Route.Cfg\ndupe_history_file hist.dat\ncpd cpd.log\n",
       [](const RunState& r) {
         // Unlike the areas file, these names are lowercased and not capitalised: Route.Cfg is
         // kept as route.cfg. Naming a cpd log also switches cpd on.
         EXPECT_EQ(r.cfg.routingConfigFile, "route.cfg");
         EXPECT_EQ(r.cfg.dupeHistoryFile, "hist.dat");
         EXPECT_TRUE(r.cfg.cpd);
         EXPECT_EQ(r.cfg.cpdLog, "cpd.log");
       }},
      {"pkt_forward msg crash 1:2/3 1:2/4\npkt_forward direct 5:6/7\n"
       "pkt_forward hold 8:9/10\npkt_forward normal 8:9/11\n",
       [](const RunState& r) {
         // Each line makes one entry with its own node list. The word msg comes before the flavour
         // and sets a separate flag; "normal" is stored as 'H', the same letter as "hold".
         ASSERT_EQ(r.cfg.pktForward.size(), 4u);
         EXPECT_EQ(r.cfg.pktForward[0].flavour, 'C');
         EXPECT_TRUE(r.cfg.pktForward[0].msg);
         EXPECT_EQ(r.cfg.pktForward[0].nodes.size(), 2u);
         EXPECT_EQ(r.cfg.pktForward[1].flavour, 'D');
         EXPECT_FALSE(r.cfg.pktForward[1].msg);
         EXPECT_EQ(r.cfg.pktForward[2].flavour, 'H');
         EXPECT_EQ(r.cfg.pktForward[3].flavour, 'H');
       }},
      {"max_msgs 0\ncompressed_mail_max_bytes 0\ndupes 5000\n",
       [](const RunState& r) {
         // A max_msgs of 0 gives 65535, the same as leaving the keyword out, whereas a
         // compressed_mail_max_bytes of 0 stays 0.
         EXPECT_EQ(r.cfg.maxMsgs, 65535);
         EXPECT_EQ(r.cfg.compressedMailMaxBytes, 0u);
         EXPECT_EQ(r.cfg.dupes, 5000);
       }},
      {"max_msgs 100\ncompressed_mail_max_bytes 100000\n",
       [](const RunState& r) {
         EXPECT_EQ(r.cfg.maxMsgs, 100);
         // The value is larger than 16 bits can hold; cut to that width it would read 34464.
         EXPECT_EQ(r.cfg.compressedMailMaxBytes, 100000u);
       }},
      {"primary_zone 2\naddress 2:250/10\nzonegate 1:1/1 1:2/2\n"
       "tiny_seenby 1 2\ntiny_seenby 3\nroutethru 4 5\nroutethru 6/7\n",
       [](const RunState& r) {
         // The two gates of one zonegate line form one entry. A second tiny_seenby or routethru
         // line replaces the first, so nodes 1, 2, 4 and 5 are gone; the remaining 3 and 6/7 are
         // completed from the main address 2:250/10.
         ASSERT_EQ(r.cfg.zoneGates.size(), 1u);
         EXPECT_EQ(r.cfg.zoneGates[0].size(), 2u);
         EXPECT_EQ(r.cfg.tinySeenBy, (NodeList{{2, 250, 3, 0}}));
         EXPECT_EQ(r.cfg.routeThru, (NodeList{{2, 6, 7, 0}}));
       }},
      {"readdress 3 John   Smith  \nreaddress 4\n",
       [](const RunState& r) {
         // After the number, the rest of the line is the name: lowercased, trimmed at the end,
         // with its inner blanks kept. The second line has a number but no name and adds no entry.
         ASSERT_EQ(r.cfg.readdress.size(), 1u);
         EXPECT_EQ(r.cfg.readdress[0].number, 3);
         EXPECT_EQ(r.cfg.readdress[0].name, "john   smith");
       }},
      {"clean_outbound\n",
       [](const RunState& r) {
         EXPECT_TRUE(r.cfg.cleanOutbound);
         // This option starts out true, and both clean_outbound and use_flags turn it off. A
         // change to either keyword has to keep that side effect.
         EXPECT_FALSE(r.opt.implicitNetmailPass);
       }},
      {"use_flags\n",
       [](const RunState& r) {
         EXPECT_TRUE(r.cfg.useFlags);
         EXPECT_FALSE(r.opt.implicitNetmailPass);
       }},
      {"swap\n", [](const RunState& r) { EXPECT_EQ(r.cfg.swap, 519); }},
      {"swap 7\nswap 0\n", [](const RunState& r) { EXPECT_EQ(r.cfg.swap, 0); }},
      {"buffersize small\n", [](const RunState& r) { EXPECT_EQ(r.cfg.bufferSize, 20480); }},
      {"buffersize Large\n", [](const RunState& r) { EXPECT_EQ(r.cfg.bufferSize, 20480); }},
      {"buffersize medium\n", [](const RunState& r) { EXPECT_EQ(r.cfg.bufferSize, 20480); }},
      {"buffersize huge\n", [](const RunState& r) { EXPECT_EQ(r.cfg.bufferSize, 32767); }},
      {"log_paths trace.log\n",
       [](const RunState& r) {
         EXPECT_EQ(r.cfg.logPaths, 1);
         EXPECT_EQ(r.cfg.pathTraceFile, "trace.log");
       }},
      {"log_paths trace.log 0\n", [](const RunState& r) { EXPECT_EQ(r.cfg.logPaths, 1); }},
      {"log_paths trace.log 3\n", [](const RunState& r) { EXPECT_EQ(r.cfg.logPaths, 3); }},
      {"log_paths trace.log 3\nlog_paths x\n",
       [](const RunState& r) {
         // The later line undoes both parts of the earlier one: the level falls from 3 to 0 and
         // the trace file name is cleared.
         EXPECT_EQ(r.cfg.logPaths, 0);
         EXPECT_FALSE(r.cfg.pathTraceFile);
       }},
      {"do_not_disturb 3 reply.txt\n",
       [](const RunState& r) {
         EXPECT_TRUE(r.cfg.autoReply);
         EXPECT_EQ(r.cfg.doNotDisturbDays, 3);
         EXPECT_EQ(r.cfg.doNotDisturbFile, "reply.txt");
       }},
      {"kill_compressed_mail BEFORE\n",
       [](const RunState& r) { EXPECT_TRUE(r.cfg.killCompressedBefore); }},
      {"kill_compressed_mail after\n",
       [](const RunState& r) { EXPECT_FALSE(r.cfg.killCompressedBefore); }},
      {"old_arcmail_ext\n",
       [](const RunState& r) {
         EXPECT_TRUE(r.cfg.oldArcmailExt);
         EXPECT_EQ(r.cfg.arcmailDayLetters, "MO");
       }},
      {"check_zones\nno_private_echomail\nnetmail_private_echomail\nkill_forwarded_files\n"
       "no_net_dupes\nno_content\nno_net_toss\nsave_forwarded_mail\nsave_mapped_mail\n"
       "opus_date\nconference_merge\nstrip_crash\nnet_sent\nnormalize_zone\nhide_area\n"
       "hide_seenby\nnew_archive_ext\n",
       [](const RunState& r) {
         const Config& c = r.cfg;
         // The seventeen keywords of this text match the seventeen fields listed here. A new
         // switch keyword must be added in both places to be covered.
         for (bool on : {c.checkZones, c.noPrivateEchomail, c.netmailPrivateEchomail,
                         c.killForwardedFiles, c.noNetDupes, c.noContent, c.noNetToss,
                         c.saveForwardedMail, c.saveMappedMail, c.opusDate, c.conferenceMerge,
                         c.stripCrash, c.netSent, c.normalizeZone, c.hideArea, c.hideSeenBy,
                         c.newArchiveExt}) {
           EXPECT_TRUE(on);
         }
         // Neither keyword is in the text, so a switch that set a neighbour's field would show up
         // here.
         EXPECT_FALSE(c.secure);
         EXPECT_FALSE(c.cleanOutbound);
       }},
      // A value keyword without its value stores nothing.
      {"primary_zone 2\naddress 2:250/10\nsysop\naddress\naka\nprimary_zone\npassword 1:2/3\n"
       "cpd\nboss_node\ndupes\nreaddress\nnetfile notoss\nbad_msgs\ndo_not_disturb 3\n"
       "routethru\ntiny_seenby\nzonegate\npkt_forward msg crash\nadd_to_seen\n"
       "define_packer zip\nzip_unpack 1 pkunzip\narc_unpack\ndupe_history_file\n"
       "routing_config_file\nflags\nareasfile\n",
       [](const RunState& r) {
         // The first two lines store real values, so a bare "address" or "primary_zone" that wrote
         // an empty value would be noticed. Partial entries count as missing too: a password line
         // with just its address, or a pkt_forward line without nodes, adds nothing.
         const Config& c = r.cfg;
         EXPECT_EQ(c.sysop, "SysOp");
         EXPECT_EQ(c.mainAddress, (NetAddress{2, 250, 10, 0}));
         EXPECT_EQ(c.akas.size(), 1u);
         EXPECT_EQ(c.primaryZone, 2);
         EXPECT_TRUE(c.passwords.empty());
         EXPECT_FALSE(c.cpd);
         EXPECT_EQ(c.bossNode.zone, kNoAddress);
         EXPECT_EQ(c.dupes, 2000);
         EXPECT_TRUE(c.readdress.empty());
         EXPECT_TRUE(c.inbound.empty());
         EXPECT_EQ(c.messageDirs.size(), 1u);
         EXPECT_FALSE(c.autoReply);
         EXPECT_TRUE(c.routeThru.empty());
         EXPECT_TRUE(c.tinySeenBy.empty());
         EXPECT_TRUE(c.zoneGates.empty());
         EXPECT_TRUE(c.pktForward.empty());
         EXPECT_EQ(c.seenAdditions.size(), 1u);
         // The one packer is arc from kRequired; "define_packer zip" names no program and is not
         // stored.
         EXPECT_EQ(c.packers.size(), 1u);
         EXPECT_TRUE(c.unpack[kArcZip].empty());
         EXPECT_TRUE(c.unpack[kArcArc].empty());
         EXPECT_EQ(c.dupeHistoryFile, "Rivazid.Dat");
         EXPECT_FALSE(c.routingConfigFile);
         EXPECT_TRUE(c.flagsDir.empty());
         EXPECT_EQ(r.opt.areasFileName, "Areas.Bbs");
       }},
  };
  for (const EffectCase& c : cases) {
    SCOPED_TRACE(c.lines);
    // The temporary run lives until the end of this statement, so the reference given to check
    // stays valid. An ASSERT that fails inside a check returns from that lambda alone, and the
    // loop goes on with the next case.
    c.check(*Load(kRequired + std::string(c.lines)));
  }
}

TEST_F(MainConfigTest, OutboundLines) {
  // kRequired is not used here because the order matters: its outbound line would come first and
  // shift the indexes checked below.
  auto run = Load(
      "define_packer arc pkpak a\nnetmail c:\\net\n"
      "outbound c:\\out0\\\n"              // before primary_zone: zone 0
      "primary_zone 2\naddress 2:250/10\n"
      "outbound c:\\out1\n"                // primary zone of this point of the file
      "outbound c:\\out2 3\n"              // a bare zone is a node of the list too
      "outbound c:\\out3 1:all 4:5/all 6\n"
      "outbound c:\\out4 2:250/0 1:2/3.4 7\n");
  const auto& out = run->cfg.outbound;
  ASSERT_EQ(out.size(), 5u);
  EXPECT_EQ(out[0].directory, "C:\\Out0");
  // The zone is fixed when the line is read. The primary_zone line that follows does not change
  // it.
  EXPECT_EQ(out[0].zone, 0);
  EXPECT_TRUE(out[0].nodes.empty());
  EXPECT_EQ(out[1].zone, 2);
  EXPECT_TRUE(out[1].nodes.empty());
  EXPECT_EQ(out[2].zone, 3);
  // The 3 is used twice: as the zone of the area, and as a node completed from the main address to
  // 2:250/3.
  EXPECT_EQ(out[2].nodes, (std::vector<NodePattern>{{2, 250, 3, 0}}));
  EXPECT_EQ(out[3].zone, 1);
  // The word "all" is stored as -99 in the place where it stands, the net in 1:all and the node in
  // 4:5/all. The bare 6 takes its zone and net from the pattern before it, giving 4:5/6. The zone
  // of the area comes from the first word.
  EXPECT_EQ(out[3].nodes,
            (std::vector<NodePattern>{{1, -99, 0, 0}, {4, 5, -99, 0}, {4, 5, 6, 0}}));
  // The list stops at the point address 1:2/3.4, and the 7 behind it is not taken either.
  EXPECT_EQ(out[4].nodes, (std::vector<NodePattern>{{2, 250, 0, 0}}));
}

TEST_F(MainConfigTest, OutboundWithUnknownWordPrintsRoutingMessageAndGoesOn) {
  auto run = Load(std::string(kRequired) + "outbound c:\\out2 1:2/abc\n");
  EXPECT_EQ(host.console(), "Entry symbol not known in line #4 of routing file.\n");
  EXPECT_EQ(run->cfg.outbound.size(), 2u);
}

TEST_F(MainConfigTest, SecureAndNoForwardFlipWhatTheCommandLineSet) {
  struct Case {
    bool preset;  // -o or -n given
    int lines;
    bool expected;
  } cases[] = {{false, 0, false}, {false, 1, true}, {false, 2, false},
               {true, 0, true},   {true, 1, false}, {true, 2, true}};
  // Each line inverts the current value instead of setting it to true. Starting from true, one
  // line gives false and two give true again.
  for (const Case& c : cases) {
    std::string body = kRequired;
    for (int i = 0; i < c.lines; ++i) body += "secure\nno_forward\n";
    dir.writeFile("Ek.Cfg", body);
    // Load can't be used here, as the presets have to be in place before the file is read.
    RunState run(host);
    run.opt.configFileName = "C:\\Ek.Cfg";
    run.cfg.secure = c.preset;
    run.cfg.noForward = c.preset;
    LoadMainConfig(run);
    EXPECT_EQ(run.cfg.secure, c.expected) << c.preset << " " << c.lines;
    EXPECT_EQ(run.cfg.noForward, c.expected) << c.preset << " " << c.lines;
  }
}

TEST_F(MainConfigTest, DayLettersFollowTheWeekdayOfTheStart) {
  struct Case {
    int day;  // of March 2024; the 3rd was a Sunday
    const char* letters;
  } cases[] = {{3, "SU"}, {4, "MO"}, {5, "TU"}, {6, "WE"}, {7, "TH"}, {8, "FR"}, {9, "SA"}};
  for (const Case& c : cases) {
    LocalTime t;
    t.year = 2024;
    t.month = 3;
    t.day = c.day;
    t.hour = 12;
    // The letters are worked out while the file is loaded, so the clock has to be set first.
    host.setNow(t);
    EXPECT_EQ(Load(kRequired)->cfg.arcmailDayLetters, c.letters) << c.day;
  }
}

TEST_F(MainConfigTest, NextMessageNumbersOfNetmailAndFirstBadDirectory) {
  dir.writeFile("net/5.msg", "x");
  dir.writeFile("bad/2.msg", "x");
  dir.writeFile("bad2/9.msg", "x");
  auto run = Load(std::string(kRequired) + "bad_msgs c:\\bad\nbad_msgs c:\\bad2\n");
  // The next number is one above the number in the file name, not the count of files: 5.msg gives
  // 6. For bad messages the first directory decides, so 2.msg gives 3 and the 9.msg of the second
  // directory is not considered.
  EXPECT_EQ(run->cfg.netmailNextMsg, 6);
  EXPECT_EQ(run->cfg.badMsgsNextMsg, 3);
}

TEST_F(MainConfigTest, FullTablesWarnOnceAndKeepTheirCapacity) {
  struct Case {
    std::function<std::string(int)> line;  // the i-th line of the keyword
    // Each count is chosen so that one entry is refused. For define_packer, the arc line and 19
    // more fill the 20 places, and the arc line repeated by kRequired is the one too many;
    // outbound works the same way. For aka and bad_msgs, entry 0 is held for the main address and
    // the netmail directory.
    int written;                            // besides the settings every file has
    size_t kept;
    const char* warning;
    std::function<size_t(const Config&)> size;
  } cases[] = {
      {[](int i) { return "define_packer p" + std::to_string(i) + " prog"; }, 19, 20,
       ":Warning: Maximum 'DefinePack' commands reached",
       [](const Config& c) { return c.packers.size(); }},
      {[](int i) { return "pack arc 1:1/" + std::to_string(i); }, 51, 50,
       ":Warning: Maximum 'pack' entries reached",
       [](const Config& c) { return c.packEntries.size(); }},
      {[](int i) { return "password 1:1/" + std::to_string(i) + " pw"; }, 129, 128,
       "!Warning: max passwords reached", [](const Config& c) { return c.passwords.size(); }},
      {[](int i) { return "aka 1:1/" + std::to_string(i); }, 20, 20, "!Warning: too many aka's.",
       [](const Config& c) { return c.akas.size(); }},
      {[](int i) { return "netfile c:\\in" + std::to_string(i); }, 11, 10,
       "!Warning: Too many 'NetFile' paths", [](const Config& c) { return c.inbound.size(); }},
      {[](int i) { return "outbound c:\\out" + std::to_string(i); }, 10, 10,
       "!Warning: Maximum outbound areas reached",
       [](const Config& c) { return c.outbound.size(); }},
      {[](int i) { return "pkt_forward hold 1:1/" + std::to_string(i); }, 26, 25,
       "!Warning: Max PktForward reached", [](const Config& c) { return c.pktForward.size(); }},
      {[](int i) { return "zonegate 1:1/" + std::to_string(i); }, 257, 256,
       "!Warning: max ZoneGate's reached", [](const Config& c) { return c.zoneGates.size(); }},
      {[](int i) { return "bad_msgs c:\\bad" + std::to_string(i); }, 4, 4,
       ":Warning: Maximum 'bad_msgs' directories reached",
       [](const Config& c) { return c.messageDirs.size(); }},
      {[](int i) { return "readdress " + std::to_string(i) + " name"; }, 129, 128,
       ":Warning: Maximum 'readdress' entries reached",
       [](const Config& c) { return c.readdress.size(); }},
  };
  for (const Case& c : cases) {
    // The log line must come first, or the warning would reach no file. The packer must be defined
    // ahead of the generated lines because "pack arc" looks it up when it is read.
    std::string body = "status_log c:\\ek.log\ndefine_packer arc pkpak a\n";
    for (int i = 1; i <= c.written; ++i) body += c.line(i) + "\n";
    SCOPED_TRACE(c.line(1));
    // The status log is appended to, so it is emptied between cases; otherwise the warnings of
    // earlier cases would be compared as well.
    dir.writeFile("Ek.Log", "");
    auto run = Load(body + kRequired);
    EXPECT_EQ(c.size(run->cfg), c.kept);
    EXPECT_EQ(dir.readFile("Ek.Log"), std::string(c.warning) + "\r\n");
  }
}

TEST_F(MainConfigTest, StatusLogOpensWhereItIsNamed) {
  // Warnings before the log line reach only the console; later ones the log.
  // The file gets the spelling written; the texts show it capitalised.
  auto run = Load("pack zip 1:1/1\nstatus_log c:\\ek.log\npack zip 1:1/2\n"
                  "define_packer zip pkzip -a\npack zip 1:1/3\n" + std::string(kRequired));
  // Both unknown packers show on the console, though just the second was met with the log open.
  EXPECT_EQ(host.console(),
            "Warning: Can't find the packer 'zip'\nWarning: Can't find the packer 'zip'\n");
  std::vector<std::string> names = dir.listNames();
  // The directory listing shows names in their real spelling, which an open that ignores letter
  // case could not tell apart.
  EXPECT_NE(std::find(names.begin(), names.end(), "ek.log"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), "Ek.Log"), names.end());
  EXPECT_EQ(dir.readFile("ek.log"), "!Warning: Can't find the packer 'zip'\r\n");
  ASSERT_TRUE(run->log.isOpen());
  EXPECT_EQ(run->cfg.statusLog, "C:\\Ek.Log");
  ASSERT_EQ(run->cfg.packEntries.size(), 1u);
  // Packers are referred to by index in order of definition. Here zip comes before the arc line of
  // kRequired and so has index 0. The two pack lines read before it was defined left no entry
  // behind.
  EXPECT_EQ(run->cfg.packEntries[0].packer, 0);
  EXPECT_EQ(run->cfg.packEntries[0].nodes, (NodeList{{1, 1, 3, 0}}));
}

TEST_F(MainConfigTest, PathsInPosixFormAreKeptAsWritten) {
  dir.makeDir("NetMail");
  const std::string d = dir.path();
  auto run = Load("define_packer zip zip -j\n"
                  "Status_Log " + d + "/EK.log\n"
                  "NETMAIL " + d + "/NetMail/\n"
                  "netfile notoss " + d + "/In\n"
                  "outbound " + d + "/Out/ 2:250/0\n"
                  "AreasFile " + d + "/areas.BBS\n"
                  "echo_toss_log Toss.LOG\n"
                  "dupe_history_file " + d + "/Dupes.Dat\n");
  const Config& cfg = run->cfg;
  // The form applies to the whole run and not to single paths. That is why the bare name Toss.LOG
  // keeps its capitals below, while a bare areas.bbs in a DOS form run is turned into Areas.Bbs.
  // Trailing slashes are still removed, and keywords are still matched in either letter case.
  EXPECT_EQ(run->log.pathForm, PathForm::kPosix);
  EXPECT_EQ(cfg.netmailDir, d + "/NetMail");
  EXPECT_EQ(cfg.messageDirs[0], d + "/NetMail");
  ASSERT_EQ(cfg.inbound.size(), 1u);
  EXPECT_EQ(cfg.inbound[0].directory, d + "/In");
  EXPECT_EQ(cfg.inbound[0].options, kInNoToss);
  ASSERT_EQ(cfg.outbound.size(), 1u);
  EXPECT_EQ(cfg.outbound[0].directory, d + "/Out");
  EXPECT_EQ(cfg.outbound[0].zone, 2);
  EXPECT_EQ(run->opt.areasFileName, d + "/areas.BBS");
  EXPECT_EQ(cfg.statusLog, d + "/EK.log");
  EXPECT_EQ(cfg.echoTossLog, "Toss.LOG");  // bare, on a POSIX node
  EXPECT_EQ(cfg.dupeHistoryFile, d + "/Dupes.Dat");
  std::vector<std::string> names = dir.listNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "EK.log"), names.end());
}

TEST_F(MainConfigTest, DosFormKeepsItsTextsWhileFilesTakeTheSpellingWritten) {
  auto run = Load(std::string(kRequired) + "echo_toss_log C:\\Toss.LOG\n"
                  "dupe_history_file C:\\Dupes.DAT\ncpd C:\\Cpd.LOG\nareasfile areas.bbs\n");
  const Config& cfg = run->cfg;
  EXPECT_EQ(run->log.pathForm, PathForm::kDos);
  EXPECT_EQ(cfg.netmailDir, "C:\\Net");
  // Two versions of each name are kept: the normalised text, capitalised here and lowercased for
  // the history and cpd files, and the spelling as written. Changing one must not touch the other,
  // as C:\Toss.Log and C:\Toss.LOG are both expected.
  EXPECT_EQ(cfg.echoTossLog, "C:\\Toss.Log");
  EXPECT_EQ(cfg.spelling.echoTossLog, "C:\\Toss.LOG");
  EXPECT_EQ(cfg.dupeHistoryFile, "c:\\dupes.dat");
  EXPECT_EQ(cfg.spelling.dupeHistoryFile, "C:\\Dupes.DAT");
  EXPECT_EQ(cfg.cpdLog, "c:\\cpd.log");
  EXPECT_EQ(cfg.spelling.cpdLog, "C:\\Cpd.LOG");
  EXPECT_EQ(run->opt.areasFileName, "Areas.Bbs");
}

TEST_F(MainConfigTest, StatusLogThatCannotBeOpenedIsReportedAndTheRunGoesOn) {
  host.failCreate("ek.log");
  auto run = Load("status_log c:\\ek.log\n" + std::string(kRequired));
  EXPECT_EQ(host.console(), "Can't open log file 'C:\\Ek.Log'; Permission denied\n");
  // The failure leaves the log closed but does not stop the reader: the outbound line after it is
  // still stored.
  EXPECT_FALSE(run->log.isOpen());
  EXPECT_EQ(run->cfg.outbound.size(), 1u);
}

TEST_F(MainConfigTest, BufferSizeMessages) {
  Load("status_log c:\\ek.log\nbuffersize large\nbuffersize wrong\n" + std::string(kRequired));
  std::string log = dir.readFile("ek.log");
  // The substituted size is noted in the log only.
  EXPECT_EQ(log.find("!BufferSize must be Small, Medium, or Large in line 3 of 'C:\\Ek.Cfg'; "),
            log.find('\n') + 1);
  // The first log line is the note about "large", written without a leading '!'. The error for
  // "wrong" is the second log line, and it is the first text on the console because the note was
  // not shown there.
  EXPECT_EQ(log.compare(0, 10, "BufferSize"), 0);
  EXPECT_NE(log.find("20480"), std::string::npos);
  EXPECT_EQ(host.console().find("BufferSize must be Small, Medium, or Large in line 3"), 0u);
}

TEST_F(MainConfigTest, KillCompressedMailWithAnotherWordIsShown) {
  auto run = Load("kill_compressed_mail Sideways\n" + std::string(kRequired));
  // The message quotes the word and the line in lowercase, and the load then goes on with the
  // setting unchanged.
  EXPECT_EQ(host.console(),
            "'sideways' must be Before or After in --> kill_compressed_mail sideways\n");
  EXPECT_FALSE(run->cfg.killCompressedBefore);
}

TEST_F(MainConfigTest, LineEndsAndEndOfFileMark) {
  struct Case {
    // Held as std::string because one text contains a NUL byte; a plain C string would end there
    // and lose the required settings behind it.
    std::string body;
    const char* sysop;
  } cases[] = {
      {"sysop a b\r\ndefine_packer arc pkpak a\r\nnetmail c:\\net\r\noutbound c:\\out\r\n", "a b"},
      {std::string(kRequired) + "sysop a b", "a b"},
      {std::string(kRequired) + "sysop a b\r\n\x1a", "a b"},
      {std::string(kRequired) + "sysop a b\x1a", "a b"},
      // Line ends, blanks and more Ctrl-Z may follow the final one.
      {std::string(kRequired) + "sysop a b\n\x1a\r\n \x1a\x1a\t\n", "a b"},
      // A NUL byte ends the text of its line.
      {"sysop a b\0 c\n"s + kRequired, "a b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(Load(c.body)->cfg.sysop, c.sysop);
  }
}

TEST_F(MainConfigTest, OverlongLineIsCutAndItsRestSkipped) {
  // Behind the first 1022 characters this comment holds a keyword; it must
  // not be read as a line of its own.
  std::string longComment = "sysop x ;" + std::string(1022 - 9, 'c') + "secure";
  // The keyword and its blank take 6 characters, so of the 1100 letters the first 1016 fit into
  // the limit of 1022.
  std::string longName = "sysop " + std::string(1100, 'n');
  auto run = Load("status_log c:\\ek.log\n" + longComment + "\n" + longName + "\r\n" + kRequired);
  EXPECT_FALSE(run->cfg.secure);
  EXPECT_EQ(run->cfg.sysop, std::string(1022 - 6, 'n'));
  EXPECT_EQ(dir.readFile("ek.log"),
            "!Warning: Line 2 of 'C:\\Ek.Cfg' is longer than 1022 characters; the rest of it is "
            "ignored\r\n"
            "!Warning: Line 3 of 'C:\\Ek.Cfg' is longer than 1022 characters; the rest of it is "
            "ignored\r\n");
}

TEST_F(MainConfigTest, LineOfExactlyTheLimitIsKeptWhole) {
  // Together with "sysop " this makes exactly 1022 characters. The CR LF that follows does not
  // count towards the limit.
  std::string name(1022 - 6, 'n');
  auto run = Load("status_log c:\\ek.log\nsysop " + name + "\r\n" + kRequired);
  EXPECT_EQ(run->cfg.sysop, name);
  EXPECT_EQ(dir.readFile("Ek.Log"), "");
}

TEST_F(MainConfigTest, CommentsAndEmptyLinesArePassedOver) {
  auto run = Load("\n   \n; comment\n%comment\n\t;x\n\r\n" + std::string(kRequired) +
                  "sysop j ; doe\n");
  // The blank before the semicolon goes together with the comment, leaving just "j".
  EXPECT_EQ(run->cfg.sysop, "j");
}

// --- Fatal ends ----------------------------------------------------------------

using MainConfigDeathTest = MainConfigTest;

TEST_F(MainConfigDeathTest, MissingFile) {
  RunState run(host);
  run.opt.configFileName = "C:\\Missing.Cfg";
  // EXPECT_EXIT runs the load in a child process and matches what it wrote to stderr, where the
  // host repeats its console. The anchor also demands that nothing was printed ahead of the
  // message.
  EXPECT_EXIT(LoadMainConfig(run), ::testing::ExitedWithCode(2),
              "^Can't find 'C:\\\\Missing.Cfg'\n");
}

TEST_F(MainConfigDeathTest, BadCommandNamesLineAndFile) {
  struct Case {
    // The bodies with NUL bytes need std::string literals to keep their full length. Some literals
    // are split after a hex escape, because in "\x7fE" the E would be read as another hex digit.
    std::string body;
    const char* line;
  } cases[] = {
      {"; comment\n\nfrobnicate 1\n", "3"},
      {"define_packer arc pkpak a\nhostroute 1:2/3 1:2/*\n", "2"},
      {"change crash 1:2/3\n", "1"},
      {"send crash 1:2/3\n", "1"},
      {"\x7f" "ELF\x02\x01\x01\0\0\0\0\x03\x00>\x00\xff\xfe\x80\n"s, "1"},
      {"\xff\xfe" "a\0d\0d\0r\0\n"s, "1"},  // a UTF-16 text
      // A Ctrl-Z with more text behind it does not end the file.
      {std::string(kRequired) + "\x1a\nsysop x\n", "4"},
  };
  for (const Case& c : cases) {
    dir.writeFile("Ek.Cfg", c.body);
    RunState run(host);
    run.opt.configFileName = "C:\\Ek.Cfg";
    EXPECT_EXIT(LoadMainConfig(run), ::testing::ExitedWithCode(2),
                std::string("^Bad command in line ") + c.line + " of 'C:\\\\Ek.Cfg'\n")
        << c.body;
  }
}

TEST_F(MainConfigDeathTest, ReadErrorIsNotTakenForTheEndOfTheFile) {
  dir.writeFile("Ek.Cfg", std::string(kRequired) + "sysop x\n");
  // Twenty bytes end inside the first line, at "define_packer arc pk". If the error were taken for
  // the end of the file, one of the checks for missing settings would end the run with a different
  // message.
  host.readFailsAfter = 20;
  RunState run(host);
  run.opt.configFileName = "C:\\Ek.Cfg";
  EXPECT_EXIT(LoadMainConfig(run), ::testing::ExitedWithCode(2),
              "^Error reading 'C:\\\\Ek.Cfg'; .*; mem=[0-9]+k\n");
}

TEST_F(MainConfigDeathTest, BinaryGarbageEndsAsBadCommand) {
  std::string garbage;
  // The factor is odd, so each run of 256 bytes holds every byte value once, including NUL, line
  // feed and Ctrl-Z. The bytes are the same on each run.
  for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 7919 + 13) & 0xFF);
  dir.writeFile("Ek.Cfg", garbage);
  RunState run(host);
  run.opt.configFileName = "C:\\Ek.Cfg";
  // The line number is left open, since it depends on where line feeds fall in the generated
  // bytes.
  EXPECT_EXIT(LoadMainConfig(run), ::testing::ExitedWithCode(2), "Bad command in line [0-9]+");
}

TEST_F(MainConfigDeathTest, EndChecksInOrder) {
  struct Case {
    const char* body;
    const char* message;
  } cases[] = {
      {"netmail c:\\net\noutbound c:\\out\n",
       "^Error: You MUST specify an outbound packing program\\.\n"},
      {"define_packer arc pkpak a\noutbound c:\\out\n",
       "^Error: You MUST specify Net Mail directory\\.\n"},
      {"define_packer arc pkpak a\nnetmail c:\\net\\\nbad_msgs C:\\NET\noutbound c:\\out\n",
       "^Error: Your Net Mail directory MUST be different than your Bad_Msgs directory\\.\n"},
      {"define_packer arc pkpak a\nnetmail c:\\net\nbad_msgs c:/net\noutbound c:\\out\n",
       "^Error: Your Net Mail directory MUST be different than your Bad_Msgs directory\\.\n"},
      {"define_packer arc pkpak a\nnetmail c:\\net\n", "^Error: You must specify an outbound path\n"},
      {"", "^Error: You MUST specify an outbound packing program\\.\n"},
  };
  for (const Case& c : cases) {
    dir.writeFile("Ek.Cfg", c.body);
    // The exit happens in the child process, so the loop here carries on and each body gets a new
    // run.
    RunState run(host);
    run.opt.configFileName = "C:\\Ek.Cfg";
    EXPECT_EXIT(LoadMainConfig(run), ::testing::ExitedWithCode(2), c.message) << c.body;
  }
}

}  // namespace
}  // namespace ek
