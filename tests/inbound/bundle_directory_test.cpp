// UnpackBundles over the inbound directories: oldest bundle first, the
// unpacked packets tossed (or left, in the UNPACK job), bad bundles aside.
#include <gtest/gtest.h>

#include "inbound/bundle_test_support.h"
#include "inbound/bundles.h"
#include "packet_toss_fixture.h"

namespace ek {
namespace {

using test::RunTool;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Adds real archives to the packet tossing fixture. Bundles are made in SRC by the archivers
// themselves, put into the inbound directory, and unpacked by the configured commands, so these
// tools must be installed.
class UnpackBundlesTest : public PacketTossTest {
 protected:
  UnpackBundlesTest() {
    dir.makeDir("SRC");
    run.cfg.inbound = {{"C:\\IN", 0}};
    // Only ZIP and ARC get a command; the "no command" case relies on ARJ having none.
    run.cfg.unpack[kArcZip].push_back({0, "unzip", "-o -j -qq %s"});
    run.cfg.unpack[kArcArc].push_back({9, "arc", "xo %s"});
    host.setEnv("COMSPEC", std::nullopt);
  }
  // The unpacker the bundles of most cases need (the others are the programs
  // that make the bundles, checked by RunTool).
  void SetUp() override {
    // The check sits in SetUp because a fatal failure here keeps the test body from running, which
    // gtest's ASSERT macros cannot do from a constructor.
    PacketTossTest::SetUp();
    ASSERT_TRUE(test::ToolInstalled("unzip"));
  }

  // The subject is the mark by which a test later tells which packet was tossed; the message ends
  // up in ECHO/A.
  std::string packet(const std::string& subject) { return fromLink().echomail("AREA.A", subject, "Hello").bytes(); }

  // Builds an archive in SRC from name/bytes pairs with the archiver's
  // `add` command and puts it into the inbound under `bundle`.
  void bundle(const std::string& bundleName, const std::vector<std::string>& add,
              const std::vector<std::pair<std::string, std::string>>& files, uint16_t date = 0x3000) {
    // The words go in the order command, archive, files, for example zip -q b.tmp 00000001.pkt.
    std::vector<std::string> argv = add;
    argv.push_back("b.tmp");
    for (const auto& [name, bytes] : files) {
      dir.writeFile("SRC/" + name, bytes);
      argv.push_back(name);
    }
    ASSERT_EQ(RunTool(dir.path("SRC"), argv), 0);
    for (const auto& file : files) host.remove(dir.path("SRC/" + file.first));
    std::string bytes = dir.readFile("SRC/b.tmp");
    // A leftover b.tmp would be added to by the next call, and its old packets would turn up in
    // the new bundle.
    host.remove(dir.path("SRC/b.tmp"));
    put(bundleName, bytes);
    // Bundles are taken by date, so the stamp must be set after the file is written, as writing
    // sets it to the current time.
    ASSERT_TRUE(host.setFileStamp("C:\\IN\\" + bundleName, DosStamp{date, 0}));
  }
  void zipBundle(const std::string& name, const std::vector<std::pair<std::string, std::string>>& files,
                 uint16_t date = 0x3000) {
    // A fatal failure leaves only the function it occurs in; this wrapper passes it on to the
    // caller.
    ASSERT_NO_FATAL_FAILURE(bundle(name, {"zip", "-q"}, files, date));
  }

  // Subjects come in the order in which messages() lists the files, which the tests compare with
  // the order of tossing.
  std::vector<std::string> subjects(const std::string& rel) {
    std::vector<std::string> out;
    for (const std::string& name : messages(rel)) out.emplace_back(stored(rel + "/" + name).header.subject.data());
    return out;
  }
};

// The newer bundle is created first, so a result in the order of creation would fail. Case differs
// in the two names, and both must be recognised.
TEST_F(UnpackBundlesTest, TossJobTossesEachBundleOldestFirstAndDeletesIt) {
  ASSERT_NO_FATAL_FAILURE(zipBundle("0000000a.tu0", {{"00000002.pkt", packet("second")}}, 0x3002));
  ASSERT_NO_FATAL_FAILURE(zipBundle("0000000A.MO1", {{"00000001.pkt", packet("first")}}, 0x3001));
  UnpackBundles(run);

  EXPECT_EQ(subjects("ECHO/A"), (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(dir.listNames("IN"), std::vector<std::string>{});
  // The unpacked packet must be gone as well, not just the bundle.
  EXPECT_FALSE(dir.exists("00000001.pkt"));
  const std::string log = this->log();
  size_t first = log.find("& Unpacking 'C:\\IN\\0000000A.MO1' from 250/20; ");
  size_t second = log.find("& Unpacking 'C:\\IN\\0000000a.tu0' from 250/20; ");
  EXPECT_NE(first, std::string::npos) << log;
  EXPECT_LT(first, second) << log;
  EXPECT_TRUE(Contains(host.console(), "\nUnpacking 'C:\\IN\\0000000A.MO1' from 250/20; "));
  EXPECT_TRUE(Contains(host.console(), "Unpack of 'C:\\IN\\0000000A.MO1' complete.\n")) << host.console();
  // This line belongs to the early deletion, which is off here.
  EXPECT_FALSE(Contains(host.console(), "Unarc of"));
}

// The bundle goes before its packets are tossed, so the "Unarc of" line has to come ahead of both
// the toss and the closing line on the console.
TEST_F(UnpackBundlesTest, KillBeforeDeletesTheBundleRightAfterUnpacking) {
  run.cfg.killCompressedBefore = true;
  ASSERT_NO_FATAL_FAILURE(zipBundle("0000000a.we0", {{"00000001.pkt", packet("one")}}));
  UnpackBundles(run);
  EXPECT_EQ(subjects("ECHO/A"), std::vector<std::string>{"one"});
  EXPECT_FALSE(dir.exists("IN/0000000a.we0"));
  const std::string console = host.console();
  size_t unarc = console.find("Unarc of 'C:\\IN\\0000000a.we0' successful, deleting.\n");
  ASSERT_NE(unarc, std::string::npos) << console;
  EXPECT_LT(unarc, console.find("Toss of bundle"));
  EXPECT_LT(unarc, console.find("Unpack of 'C:\\IN\\0000000a.we0' complete.\n"));
}

// The counter starts at 1, which asks for the job, and goes up by one for each bundle unpacked:
// two good ones make 3. The packets stay where they were unpacked and no message is stored.
TEST_F(UnpackBundlesTest, UnpackJobLeavesThePacketsAndCountsTheBundles) {
  run.opt.runMode = kModeNone;
  run.opt.unpack = 1;
  run.cfg.killCompressedBefore = true;  // the UNPACK word sets it
  ASSERT_NO_FATAL_FAILURE(zipBundle("0000000a.th0", {{"00000001.pkt", packet("one")}, {"00000002.pkt", packet("two")}}));
  ASSERT_NO_FATAL_FAILURE(zipBundle("0000000a.fr0", {{"00000003.pkt", packet("three")}}));
  // A hundred equal letters match no archive type, which gives return code -2.
  put("0000000a.sa0", std::string(100, 'x'));
  UnpackBundles(run);

  EXPECT_EQ(run.opt.unpack, 3);  // two unpacked; the bad one does not count
  for (const char* name : {"00000001.pkt", "00000002.pkt", "00000003.pkt"}) EXPECT_TRUE(dir.exists(name)) << name;
  EXPECT_TRUE(messages("ECHO/A").empty());
  EXPECT_EQ(dir.listNames("IN"), std::vector<std::string>{"BAD_ARC.000"});
  EXPECT_TRUE(Contains(log(), "!Error while unarcing archive file 'C:\\IN\\0000000a.sa0'. Retcode -2\r\n"));
  // Packets are not looked for after unpacking in this job, so only the unpack error is logged.
  EXPECT_FALSE(Contains(log(), "No files in archive"));
}

// Each kind of failure writes its own lines, but all end alike: no packets were found and the
// bundle is renamed. Code -2 is an unknown type, -1 a type with no command, and a positive code is
// the exit code of the unpacker. An archive without packets unpacks well, so it has no error line.
TEST_F(UnpackBundlesTest, BadBundlesGoAsideWithTheirLogLines) {
  const std::string renamed = "!Renamed '0000000a.su0' to 'BAD_ARC.000'\r\n";
  const std::string noFiles = "!No files in archive 'C:\\IN\\0000000a.su0'\r\n";
  auto error = [](int code) {
    return "!Error while unarcing archive file 'C:\\IN\\0000000a.su0'. Retcode " + std::to_string(code) + "\r\n";
  };
  struct Case {
    const char* label;
    std::function<void()> make;
    std::string logTail;  // what the log ends with after the "& Unpacking" line
  };
  const std::vector<Case> cases = {
      {"unknown type", [&] { put("0000000a.su0", std::string(100, 'x')); },
       "!File 'C:\\IN\\0000000a.su0' is an unknown archive type\r\n" + error(-2) + noFiles + renamed},
      {"no command", [&] { bundle("0000000a.su0", {"arj", "a", "-y"}, {{"00000001.pkt", packet("x")}}); },
       "!No command to unpack ARJ archive 'C:\\IN\\0000000a.su0'\r\n" + error(-1) + noFiles + renamed},
      {"no packets", [&] { zipBundle("0000000a.su0", {{"readme.txt", std::string(50, 'r')}}); },
       noFiles + renamed},
      {"truncated", [&] {
         ASSERT_NO_FATAL_FAILURE(zipBundle("0000000a.su0", {{"00000001.pkt", packet("x")}}));
         std::string bytes = dir.readFile("IN/0000000a.su0");
         // The end record of a ZIP without a comment is 22 bytes long, so cutting 30 removes it
         // whole. unzip then cannot find the directory and exits with 9.
         put("0000000a.su0", bytes.substr(0, bytes.size() - 30));
       },
       error(9) + noFiles + renamed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A fresh log per case lets the checks below compare it from its very first character.
    host.remove("C:\\EK.LOG");
    ASSERT_TRUE(OpenStatusLog(run.log, "C:\\EK.LOG"));
    ASSERT_NO_FATAL_FAILURE(c.make());
    UnpackBundles(run);
    EXPECT_EQ(dir.listNames("IN"), std::vector<std::string>{"BAD_ARC.000"});
    const std::string log = this->log();
    // Searching backwards from position 0 can match only at the start, so this tests a prefix.
    ASSERT_EQ(log.rfind("& Unpacking 'C:\\IN\\0000000a.su0' from 250/20; ", 0), 0u) << log;
    EXPECT_EQ(log.substr(log.find("\r\n") + 2), c.logTail);
    // With the name free again, the next case gets number 000 too.
    host.remove("C:\\IN\\BAD_ARC.000");
  }
  EXPECT_TRUE(messages("ECHO/A").empty());
}

// Packets that came out of a failed unpack are tossed; the bundle is kept
// for the ones that did not come out.
TEST_F(UnpackBundlesTest, PartlyUnpackedBundleIsTossedAndKept) {
  ASSERT_NO_FATAL_FAILURE(bundle("0000000a.mo0", {"arc", "a"}, {{"00000001.pkt", packet("came out")}, {"00000002.pkt", packet("lost")}}));
  std::string bytes = dir.readFile("IN/0000000a.mo0");
  // The size field read below must lie inside the archive.
  ASSERT_GE(bytes.size(), 29u);
  uint32_t firstSize = 0;
  // Bytes 15 to 18 of an ARC header hold the packed size, lowest byte first: 0x2C 0x01 0 0 is 300.
  for (int i = 0; i < 4; ++i) firstSize |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[15 + i])) << (8 * i);
  // Keeps the first member whole, 29 header bytes and its data, plus 10 of the second header's 29.
  // With a size of 300 that is 339 bytes, so the first packet can come out and the second cannot.
  std::string cut = bytes.substr(0, 29 + firstSize + 10);  // into the second header
  put("0000000a.mo0", cut);
  UnpackBundles(run);

  EXPECT_EQ(subjects("ECHO/A"), std::vector<std::string>{"came out"});
  EXPECT_EQ(dir.listNames("IN"), std::vector<std::string>{"BAD_ARC.000"});
  // The bundle is moved aside unchanged, byte for byte.
  EXPECT_EQ(dir.readFile("IN/BAD_ARC.000"), cut);
  EXPECT_TRUE(Contains(log(), "!Error while unarcing archive file 'C:\\IN\\0000000a.mo0'. Retcode "));
  EXPECT_FALSE(Contains(log(), "No files in archive"));
}

// Three copies of one bundle lie in directories with different options. kInNoToss and kInNoArcmail
// keep bundles from being taken, while kInNoPkt does not.
TEST_F(UnpackBundlesTest, DirectoryOptionsAndNoBundles) {
  dir.makeDir("NOTOSS");
  dir.makeDir("NOARC");
  dir.makeDir("NOPKT");
  run.cfg.inbound = {{"C:\\NOTOSS", kInNoToss}, {"C:\\NOARC", kInNoArcmail}, {"C:\\NOPKT", kInNoPkt}};
  ASSERT_NO_FATAL_FAILURE(zipBundle("0000000a.mo0", {{"00000001.pkt", packet("x")}}));
  const std::string zip = dir.readFile("IN/0000000a.mo0");
  for (const char* d : {"NOTOSS", "NOARC", "NOPKT"}) dir.writeFile(std::string(d) + "/0000000a.mo0", zip);

  run.opt.noBundles = true;
  UnpackBundles(run);
  // noBundles ends the work before any unpacker is started.
  EXPECT_TRUE(host.spawned().empty());

  run.opt.noBundles = false;
  UnpackBundles(run);
  // The single process is the one for NOPKT.
  EXPECT_EQ(host.spawned().size(), 1u);
  EXPECT_TRUE(dir.exists("NOTOSS/0000000a.mo0"));
  EXPECT_TRUE(dir.exists("NOARC/0000000a.mo0"));
  EXPECT_FALSE(dir.exists("NOPKT/0000000a.mo0"));
  EXPECT_EQ(subjects("ECHO/A"), std::vector<std::string>{"x"});
}

// A bundle that can be neither deleted nor moved is unpacked once per run.
TEST_F(UnpackBundlesTest, StuckBundleIsNotTakenTwice) {
  // This bundle has the older date, so it is taken first and must not hold up the next one when it
  // cannot be removed.
  ASSERT_NO_FATAL_FAILURE(zipBundle("0000000a.mo0", {{"00000001.pkt", packet("once")}}));
  ASSERT_NO_FATAL_FAILURE(zipBundle("0000000a.tu0", {{"00000002.pkt", packet("next")}}, 0x3001));
  host.failRemove("0000000a.mo0");
  host.failRename("0000000a.mo0");
  UnpackBundles(run);
  EXPECT_EQ(subjects("ECHO/A"), (std::vector<std::string>{"once", "next"}));
  // One process per bundle: a second pass over the stuck one would make three and store "once"
  // again.
  EXPECT_EQ(host.spawned().size(), 2u);
  EXPECT_EQ(dir.listNames("IN"), std::vector<std::string>{"0000000a.mo0"});
  EXPECT_TRUE(Contains(log(), "!Unable to delete 'C:\\IN\\0000000a.mo0'; "));
}

}  // namespace
}  // namespace ek
