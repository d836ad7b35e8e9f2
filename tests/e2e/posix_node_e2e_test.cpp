// A node configured the way a Linux sysop writes it: absolute POSIX paths,
// no drive letters. Typing errors in its directories show in the log, texts
// name the files as they are on disk, and a message that could not be stored
// does not make the exit code tell of mail that arrived.
#include "e2e/toss_node.h"

namespace ek::e2e {
namespace {

class PosixNode : public TossNode {
 protected:
  void SetUp() override {
    TossNode::SetUp();
    dir.makeDir("Log");
    d = dir.path();
    dir.writeFile("Areas.Bbs", "Test node ! Sysop\r\n" + d + "/Echo/Net_Dev NET_DEV 2:250/20\r\n");
  }
  void configure(const std::string& netmail, const std::string& statusLog) {
    dir.writeFile("Ek.Cfg",
                  "status_log " + d + statusLog + "\n"
                  "address 2:250/10\n"
                  "primary_zone 2\n"
                  "netmail " + d + netmail + "\n"
                  "bad_msgs " + d + "/Bad\n"
                  "netfile " + d + "/Inbound\n"
                  "netfile " + d + "/inbund\n"  // a typing error
                  "outbound " + d + "/Outbound\n"
                  "areasfile " + d + "/Areas.Bbs\n"
                  "define_packer zip zip -j -q\n");
  }
  std::string d;
};

TEST_F(PosixNode, TyposShowAndAFailedStoreIsNotReportedAsNetmail) {
  configure("/netmial", "/Log/EK.log");
  const std::string bytes = PacketBuilder(kLink, kUs).message(Message(kUs, "for the sysop", "Hi\r")).bytes();
  packet("00000001.PKT", bytes, 5);
  EkResult r = run({"TOSS"});

  // Nothing arrived: the netmail could not be stored and its packet is kept.
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(dir.readFile("Inbound/BAD_BNDL.000"), bytes);
  // The log is made under the name written, and names each unusable
  // directory once, with its path and the reason, right after the BEGIN record.
  EXPECT_EQ(dir.listNames("Log"), std::vector<std::string>{"EK.log"});
  const std::string log = dir.readFile("Log/EK.log");
  const std::string netfileLine =
      "!Warning: Can't use the netfile directory '" + d + "/inbund'; No such file or directory\r\n";
  const std::string netmailLine =
      "!Warning: Can't use the netmail directory '" + d + "/netmial'; No such file or directory\r\n";
  const size_t begin = log.find("\r\n\r\n") + 4;
  EXPECT_EQ(log.find(netfileLine), begin) << log;
  EXPECT_EQ(log.find(netmailLine), begin + netfileLine.size()) << log;
  EXPECT_EQ(log.find(netmailLine, begin + netfileLine.size() + 1), std::string::npos);
  EXPECT_TRUE(Contains(log, "!Error: Can't create message\r\n" + d + "/netmial/1.Msg; ")) << log;
  EXPECT_FALSE(Contains(log, "# Netmail")) << log;
  EXPECT_TRUE(Contains(log, "Exit (0)"));
  // The "!" lines reach the console too; every path text is the path on disk.
  EXPECT_TRUE(Contains(r.out, "Warning: Can't use the netfile directory '" + d + "/inbund'; "));
  EXPECT_TRUE(Contains(r.out, "Parsing EchoMail control file '" + d + "/Areas.Bbs'...\n"));
  EXPECT_TRUE(Contains(r.out, "Tossing mail bundle '" + d + "/Inbound/00000001.PKT' from 2:250/20"));
  EXPECT_TRUE(Contains(r.out, "IO failure while unpacking " + d + "/Inbound/00000001.PKT, saving as "));
}

TEST_F(PosixNode, StoredNetmailStillEndsWithCodeSix) {
  dir.makeDir("Netmail");
  configure("/Netmail", "/Log/EK.log");
  packet("00000001.PKT", PacketBuilder(kLink, kUs).message(Message(kUs, "hi", "Hi\r")).bytes(), 5);
  EkResult r = run({"TOSS"});
  EXPECT_EQ(r.exitCode, 6) << r.out;
  EXPECT_EQ(messages("Netmail"), std::vector<std::string>{"1.Msg"});
  EXPECT_TRUE(Contains(dir.readFile("Log/EK.log"), "    # Netmail ............................. 0001\r\n"));
}

TEST_F(PosixNode, StatusLogThatCannotBeOpenedSaysWhy) {
  dir.makeDir("Netmail");
  configure("/Netmail", "/nolog/ek.log");
  EkResult r = run({"TOSS"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_TRUE(Contains(r.out, "Can't open log file '" + d + "/nolog/ek.log'; No such file or directory\n"))
      << r.out;
}

}  // namespace
}  // namespace ek::e2e
