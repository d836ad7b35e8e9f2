// Inbound ARCmail bundles end to end: the real ek binary unpacks a bundle
// from 2:250/20 with the real unzip and tosses its packets into their areas.
#include <gtest/gtest.h>

#include "inbound/bundle_test_support.h"
#include "support/ek_runner.h"
#include "support/packet_builder.h"
#include "support/scratch_dir.h"

namespace ek {
namespace {

using ek_test::EkResult;
using ek_test::RunEk;
using test::RunTool;
using Args = std::vector<std::string>;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

const NetAddress kUs{2, 250, 10, 0};
const NetAddress kLink{2, 250, 20, 0};

// A node in its own scratch directory, linked to 2:250/20 for two areas. A test puts a bundle into
// Inbound, runs the binary there and then looks at the directories, the log and the console
// output.
class BundleNode : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::ToolInstalled("unzip"));  // the node's unpacker
    for (const char* d : {"Netmail", "Bad", "Outbound", "Inbound", "Echo/Net_Dev", "Echo/Sysops", "src"}) {
      dir.makeDir(d);
    }
    dir.writeFile("Areas.Bbs",
                  "Test node ! Sysop\r\nEcho\\Net_Dev NET_DEV 2:250/20\r\nEcho\\Sysops SYSOPS 2:250/20\r\n");
    config();
  }

  // Writes the whole file anew, so the `extra` of an earlier call is gone, not added to.
  void config(const std::string& extra = "") {
    dir.writeFile("Ek.Cfg",
                  "status_log Ek.Log\n"
                  "address 2:250/10\n"
                  "netmail Netmail\n"
                  "bad_msgs Bad\n"
                  "outbound Outbound\n"
                  "define_packer zip zip -j -q\n"
                  "netfile Inbound\n"
                  "zip_unpack 0 unzip -o -j -qq %s\n" +
                      extra);
  }

  // A zip bundle of two packets, one for each area, as Inbound/<name>;
  // `mark` ends both message texts.
  void zipBundle(const std::string& name, const std::string& mark = "") {
    dir.writeFile("src/00000001.pkt", ek_test::PacketBuilder(kLink, kUs)
                                          .echomail("NET_DEV", "For net dev" + mark, "First packet" + mark)
                                          .bytes());
    dir.writeFile("src/00000002.pkt", ek_test::PacketBuilder(kLink, kUs)
                                          .echomail("SYSOPS", "For sysops" + mark, "Second packet" + mark)
                                          .bytes());
    // Zipped under a plain name and copied to Inbound afterwards, so an odd bundle name meets only
    // the program under test. On a second call zip updates the b.zip that is there, replacing both
    // members because their names are the same.
    ASSERT_EQ(RunTool(dir.path("src"), {"zip", "-q", "b.zip", "00000001.pkt", "00000002.pkt"}), 0);
    dir.writeFile("Inbound/" + name, dir.readFile("src/b.zip"));
  }

  EkResult run(const Args& args) {
    EkResult result = RunEk(args, dir.path());
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.err, "");  // sanitizer reports land here
    return result;
  }

  // The text of every stored message of an area directory, joined.
  std::string areaText(const std::string& rel) {
    std::string all;
    for (const std::string& name : dir.listNames(rel)) all += dir.readFile(rel + "/" + name);
    return all;
  }

  // Besides the two texts, this wants nothing left in Inbound and no unpacked .pkt in the node's
  // directory, where the unpacker puts them.
  void expectTossed(const std::string& mark = "") {
    EXPECT_TRUE(Contains(areaText("Echo/Net_Dev"), "First packet" + mark));
    EXPECT_TRUE(Contains(areaText("Echo/Sysops"), "Second packet" + mark));
    EXPECT_EQ(dir.listNames("Inbound"), std::vector<std::string>{});
    for (const std::string& name : dir.listNames()) EXPECT_EQ(name.find(".pkt"), std::string::npos) << name;
  }

  std::string log() { return dir.readFile("Ek.Log"); }

  ScratchDir dir;
};

TEST_F(BundleNode, ZipBundleIsUnpackedTossedAndDeleted) {
  zipBundle("0000000a.mo0");
  EkResult r = run({"TOSS"});
  // In these tests a TOSS that stored echomail ends with 1, and one that tossed nothing with 0.
  EXPECT_EQ(r.exitCode, 1) << r.out;
  expectTossed();
  EXPECT_TRUE(Contains(log(), "& Unpacking 'Inbound\\0000000a.mo0' from 250/20; ")) << log();
  EXPECT_TRUE(Contains(r.out, "Determining packing method...  (ZIP); using 'unzip'...\n")) << r.out;
  EXPECT_TRUE(Contains(r.out, "Unpack of 'Inbound\\0000000a.mo0' complete.\n")) << r.out;
  // Without kill_compressed_mail before, the bundle still goes, but the "Unarc of" line about
  // deleting it is not printed.
  EXPECT_FALSE(Contains(r.out, "Unarc of"));
}

TEST_F(BundleNode, KillCompressedMailBefore) {
  config("kill_compressed_mail before\n");
  zipBundle("0000000A.TU1");
  EkResult r = run({"TOSS"});
  EXPECT_EQ(r.exitCode, 1) << r.out;
  expectTossed();
  // The bundle must be reported as deleted before the toss is reported; the positions of the two
  // lines in the output show the order.
  size_t unarc = r.out.find("Unarc of 'Inbound\\0000000A.TU1' successful, deleting.\n");
  ASSERT_NE(unarc, std::string::npos) << r.out;
  EXPECT_LT(unarc, r.out.find("Toss of bundle"));
}

TEST_F(BundleNode, UnknownTypeBecomesBadArc) {
  // The name is that of a proper bundle, so it is the content, 200 x's, that makes the type
  // unknown. The file must survive unchanged under its new name.
  dir.writeFile("Inbound/0000000a.we0", std::string(200, 'x'));
  EkResult r = run({"TOSS"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(dir.listNames("Inbound"), std::vector<std::string>{"BAD_ARC.000"});
  EXPECT_EQ(dir.readFile("Inbound/BAD_ARC.000"), std::string(200, 'x'));
  const std::string log = this->log();
  // The four literals have no commas between them and join into one string: the loop runs once,
  // and the lines must stand in the log in this order with nothing between them.
  for (const char* line : {"!File 'Inbound\\0000000a.we0' is an unknown archive type\r\n"
                           "!Error while unarcing archive file 'Inbound\\0000000a.we0'. Retcode -2\r\n"
                           "!No files in archive 'Inbound\\0000000a.we0'\r\n"
                           "!Renamed '0000000a.we0' to 'BAD_ARC.000'\r\n"}) {
    EXPECT_TRUE(Contains(log, line)) << log;
  }
}

// UNPACK stops after unpacking: the bundle is deleted, both packets stay for a later toss, and the
// area remains empty. Its exit code here is 7.
TEST_F(BundleNode, UnpackLeavesThePacketsInTheCurrentDirectory) {
  zipBundle("0000000a.th0");
  EkResult r = run({"UNPACK"});
  EXPECT_EQ(r.exitCode, 7) << r.out;
  EXPECT_EQ(dir.listNames("Inbound"), std::vector<std::string>{});
  EXPECT_TRUE(dir.exists("00000001.pkt"));
  EXPECT_TRUE(dir.exists("00000002.pkt"));
  EXPECT_EQ(dir.listNames("Echo/Net_Dev"), std::vector<std::string>{});
  EXPECT_TRUE(Contains(r.out, "Unarc of 'Inbound\\0000000a.th0' successful, deleting.\n")) << r.out;
}

TEST_F(BundleNode, NoBundlesOption) {
  zipBundle("0000000a.fr0");
  // Both commands run on the same bundle, so the second also relies on the first having left it
  // alone.
  for (const Args& args : {Args{"TOSS", "-b"}, Args{"UNPACK", "-b"}}) {
    EkResult r = run(args);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(dir.listNames("Inbound"), std::vector<std::string>{"0000000a.fr0"});
  }
}

// A name from another node holding blanks, quotes, ";" or "$(...)" is only
// ever a name, whichever way the unpacker is started.
TEST_F(BundleNode, ShellMetacharactersInTheBundleName) {
  // Each name would create a file "pwned" if a shell ever read it as a command: by a semicolon, by
  // $(...) after a closing single quote, and by backquotes after a double quote.
  const std::vector<std::string> names = {
      "0000000a.sa0 x;touch pwned", "00'$(touch pwned)'.su0", "0\"`touch pwned`\".mo0",
  };
  int round = 0;
  for (const std::string& swap : {std::string(), std::string("swap\n")}) {
    for (const std::string& name : names) {
      SCOPED_TRACE(name + (swap.empty() ? " swap 0" : " swap"));
      // Runs from " #1" to " #6" over two settings and three names. Messages of earlier rounds
      // stay in the areas, so the mark also ties expectTossed to this round.
      const std::string mark = " #" + std::to_string(++round);  // not a duplicate of the last round
      config(swap);
      zipBundle(name, mark);
      EkResult r = run({"TOSS"});
      EXPECT_EQ(r.exitCode, 1) << r.out;
      expectTossed(mark);
      // Looked for both where the program runs and where the bundle lies, as a command could have
      // been started in either.
      EXPECT_FALSE(dir.exists("pwned"));
      EXPECT_FALSE(dir.exists("Inbound/pwned"));
    }
  }
}

}  // namespace
}  // namespace ek
