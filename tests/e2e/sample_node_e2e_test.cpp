// The sample nodes of the README, run as the README's commands run them:
// TOSS SCAN PACK on a copy. examples/node is written with DOS paths (drive
// C: mapped to the copy), examples/posix-node with plain POSIX paths.
#include <gtest/gtest.h>

#include <time.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <regex>

#include "inbound/bundle_test_support.h"
#include "support/ek_runner.h"
#include "support/scratch_dir.h"

namespace ek {
namespace {

const std::string kExamples = std::string(EK_SOURCE_DIR) + "/examples/";

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The figures that change from run to run (dates, times, free disk and
// memory) replaced by "*".
std::string Masked(const std::string& text) {
  std::string out = std::regex_replace(text, std::regex("BEGIN [^\r\n]*"), "BEGIN *");
  out = std::regex_replace(out, std::regex("END [^\r\n]*"), "END *");
  out = std::regex_replace(out, std::regex("Run time: [0-9]+ second"), "Run time: * second");
  // Outbound packets are named after the clock, bundles after the day of
  // the week.
  out = std::regex_replace(out, std::regex("(Outbound\\\\[0-9a-f]{8}\\.)[A-Z]{2}([0-9])"), "$1**$2");
  return std::regex_replace(out, std::regex("[0-9a-f]{8}\\.PKT \\("), "*.PKT (");
}

// The two letters of today that a bundle made now is named with ("SU" on
// Sundays).
std::string TodaysBundleDay() {
  static const char* const kDays[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
  const time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  return kDays[local.tm_wday];
}

std::string ReadSource(const std::string& rel) {
  std::ifstream in(std::string(EK_SOURCE_DIR) + "/" + rel, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(SampleNode, TossScanPackTossesItsPacketsAndBundle) {
  ASSERT_TRUE(test::ToolInstalled("unzip"));  // the sample bundle is a zip
  ScratchDir dir;
  std::filesystem::copy(kExamples + "node", dir.path(), std::filesystem::copy_options::recursive);
  ek_test::EkResult r = ek_test::RunEk({"TOSS", "SCAN", "PACK"}, dir.path(), {{"EK_DRIVE_C", dir.path()}});
  EXPECT_EQ(r.exitCode, 4) << r.out;  // mail sent
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(dir.listNames("Inbound"), std::vector<std::string>{".keep"});
  // NET_DEV: two new from 2:250/20, forwarded to 2:250/30, one duplicate;
  // SYSOPS: the local message exported before the first tossed one, then one
  // from a packet and one from the bundle; PASS_THRU forwarded, not stored.
  const std::string log = dir.readFile("Ek.Log");
  EXPECT_TRUE(Contains(log, "    + ECHO: NET_DEV ....................... 0002  (Sent=000002)\r\n")) << log;
  EXPECT_TRUE(Contains(log, "    + ECHO: SYSOPS ........................ 0001  (Sent=000001)\r\n"));
  EXPECT_TRUE(Contains(log, "    + ECHO: PASS_THRU # ................... 0001  (Sent=000001)\r\n"));
  EXPECT_TRUE(Contains(log, "  (Dupes=0001)\r\n"));
  EXPECT_TRUE(Contains(log, "& Unpacking 'C:\\Inbound\\0000000A.SU0' from 250/20; "));
  EXPECT_FALSE(dir.exists("Echo/Pass_Thru"));
  EXPECT_TRUE(dir.exists("Echo/Sysops/4.Msg"));
  // The netmail for the sysop stays; the one in transit is packed for
  // 2:250/99 and, KillSent, deleted.
  EXPECT_EQ(dir.listNames("Mail/Netmail"), (std::vector<std::string>{".keep", "1.Msg"}));
  const std::string local = dir.readFile("Echo/Sysops/2.Msg");
  EXPECT_TRUE(Contains(local, "\r\n--- EK v1.31 \r\n * Origin: EK Sample Node, Somewhere in Zone 2 (2:250/10.0)\r\n"
                              "SEEN-BY: 250/10 20\r\n\x01PATH: 250/10\r\n\r\n"))
      << local;
  // PACK bundled each link's packet and listed the bundle in its flow file
  // under the host path, for the mailer; no loose packet is left behind.
  const std::string day = TodaysBundleDay();
  EXPECT_EQ(dir.listNames("Outbound"), (std::vector<std::string>{".keep", "0000ffec." + day + "0", "0000fff6." + day + "0",
                                                                 "00fa0014.FLO", "00fa001e.FLO", "00fa0063.OUT"}));
  EXPECT_EQ(dir.readFile("Outbound/00fa0014.FLO"), "#" + dir.path() + "/Outbound/0000fff6." + day + "0\r\n");
  EXPECT_EQ(dir.readFile("Outbound/00fa001e.FLO"), "#" + dir.path() + "/Outbound/0000ffec." + day + "0\r\n");
}

// A node written in DOS form keeps its console and log texts byte for byte
// (the figures of each run masked): the POSIX-form texts change nothing here.
TEST(SampleNode, DosFormNodeKeepsItsConsoleAndLogBytes) {
  ASSERT_TRUE(test::ToolInstalled("unzip"));  // the sample bundle is a zip
  ScratchDir dir;
  std::filesystem::copy(kExamples + "node", dir.path(), std::filesystem::copy_options::recursive);
  ek_test::EkResult r = ek_test::RunEk({"TOSS", "SCAN", "PACK"}, dir.path(), {{"EK_DRIVE_C", dir.path()}});
  EXPECT_EQ(r.exitCode, 4);
  EXPECT_EQ(Masked(r.out), Masked(ReadSource("tests/e2e/data/dos_sample.console")));
  EXPECT_EQ(Masked(dir.readFile("Ek.Log")), Masked(ReadSource("tests/e2e/data/dos_sample.log")));
  // Files under configured names take the spelling written in Ek.Cfg.
  const std::vector<std::string> names = dir.listNames();
  for (const char* name : {"Ek.Log", "Echotoss.Log", "Rivazid.Dat"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  }
}

TEST(SampleNode, PosixFormNodeShowsPathsAsWrittenAndMakesFilesUnderThem) {
  ASSERT_TRUE(test::ToolInstalled("unzip"));
  ScratchDir dir;
  std::filesystem::copy(kExamples + "posix-node", dir.path(), std::filesystem::copy_options::recursive);
  ek_test::EkResult r = ek_test::RunEk({"TOSS", "SCAN", "PACK"}, dir.path());
  EXPECT_EQ(r.exitCode, 4) << r.out;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(dir.listNames("inbound"), std::vector<std::string>{".keep"});
  EXPECT_EQ(dir.listNames("log"), (std::vector<std::string>{".keep", "echotoss.log", "ek.log"}));
  EXPECT_TRUE(dir.exists("rivazid.dat"));
  EXPECT_TRUE(dir.exists("echo/sysops/4.Msg"));
  EXPECT_EQ(dir.listNames("mail/netmail"), (std::vector<std::string>{".keep", "1.Msg"}));
  EXPECT_TRUE(dir.exists("outbound/00fa0063.OUT"));
  for (const char* text : {"Parsing EchoMail control file './areas.bbs'...\n",
                           "Tossing mail bundle './inbound/00000014.PKT' from 2:250/20...\n",
                           "Toss of bundle ./inbound/0000001E.PKT successful, deleting.\n",
                           "Tossing mail bundle './0000BEEF.PKT' from 2:250/20...\n",
                           "Unpack of './inbound/0000000A.SU0' complete.\n"}) {
    EXPECT_TRUE(Contains(r.out, text)) << text << "\n" << r.out;
  }
  const std::string log = dir.readFile("log/ek.log");
  EXPECT_TRUE(Contains(log, "& Unpacking './inbound/0000000A.SU0' from 250/20; 308b\r\n")) << log;
  EXPECT_EQ(dir.readFile("log/echotoss.log"), "NET_DEV\r\nSYSOPS\r\n");
}

}  // namespace
}  // namespace ek
