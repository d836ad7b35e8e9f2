/*
 * Checks how PrepareBundle picks the bundle that the next packet for a link goes into, and how it
 * announces that bundle. The choice rests on the files in the outbound directory: their day
 * letters, sequence character and size, where size 0 means sent. The announcement is a line in a
 * flow file or, with attach set, a netmail message. PrepareBundle only chooses the name and does
 * not create the bundle, so the tests write bundle files themselves to play the part of the
 * archiver or the mailer.
 */
#include "outbound/prepare_bundle.h"

#include <gtest/gtest.h>

#include <utility>

#include "outbound/bundle_fixture.h"

namespace ek {
namespace {

class PrepareBundleTest : public BundleTest {
 protected:
  // PrepareBundle for the link from C:\OUT\; the bundle's name, or "" on failure.
  std::string prepare(char flavour = 'F', bool attach = false) {
    // path goes in as the directory and comes back as the full bundle name; the 7 characters cut
    // off below are C:\OUT\.
    std::string path = "C:\\OUT\\";
    if (!PrepareBundle(run, path, kLink, flavour, attach)) return "";
    EXPECT_EQ(path.rfind("C:\\OUT\\", 0), 0u) << path;
    return path.substr(7);
  }
  // The table rows share one directory, so what a row left behind would change the bundle chosen
  // for the next.
  void clearOutbound() {
    for (const std::string& name : dir.listNames("OUT")) host.remove(dir.path("OUT/" + name));
  }
};

TEST_F(PrepareBundleTest, TodaysBundlesChooseTheName) {
  using Files = std::vector<std::pair<std::string, size_t>>;
  struct Case {
    const char* label;
    Files files;  // in C:\OUT before the call
    uint32_t limit;
    bool newArchiveExt;
    const char* today;
    std::string bundle;
    // The flow file is not listed here, since the loop adds it for every row.
    std::vector<std::string> left;  // bundles in C:\OUT afterwards
    const char* warning = "";       // a log line the call adds
  };
  // The stem shared by this link's bundles. It differs from the flow file's 00fa0014, which is net
  // 250 and node 20 in hex.
  const std::string s = "0000fff6.";
  // A sent bundle is deleted and its successor used: 9 is followed by 0, or by A with the new
  // extensions, and Z by 0. A bundle over the limit stays and the search moves on, so with MO9 and
  // MO0 both at 1000 bytes and a limit of 500 the result is MO1. A limit of 0 means none. With all
  // ten digits full, the search gives up, reuses MO0 and logs a warning.
  const Case cases[] = {
      {"no bundle yet", {}, 0, false, "MO", s + "MO0", {}},
      {"sent bundle 0", {{s + "MO0", 0}}, 0, false, "MO", s + "MO1", {}},
      {"sent bundle 9", {{s + "MO9", 0}}, 0, false, "MO", s + "MO0", {}},
      {"sent bundle 9, letters", {{s + "MO9", 0}}, 0, true, "MO", s + "MOA", {}},
      {"sent bundle Z", {{s + "MOZ", 0}}, 0, true, "MO", s + "MO0", {}},
      {"sent bundle in lower case", {{s + "moa", 0}}, 0, true, "MO", s + "MOB", {}},
      {"over the limit", {{s + "MO0", 1000}}, 500, false, "MO", s + "MO1", {s + "MO0"}},
      {"under the limit", {{s + "MO0", 1000}}, 2000, false, "MO", s + "MO0", {s + "MO0"}},
      {"no limit", {{s + "MO4", 100000}}, 0, false, "MO", s + "MO4", {s + "MO4"}},
      {"other day kept", {{s + "TU0", 100}}, 0, false, "SU", s + "SU0", {s + "TU0"}},
      {"empty bundles of other days deleted", {{s + "TU3", 0}, {s + "WE0", 50}}, 0, false, "MO",
       s + "MO0", {s + "WE0"}},
      {"another node's bundle", {{"0000fff5.MO0", 0}}, 0, false, "MO", s + "MO0", {"0000fff5.MO0"}},
      {"over the limit, the next one too", {{s + "MO0", 1000}, {s + "MO1", 1000}}, 500, false, "MO", s + "MO2",
       {s + "MO0", s + "MO1"}},
      {"wrapped round onto a full bundle", {{s + "MO9", 1000}, {s + "MO0", 1000}}, 500, false, "MO", s + "MO1",
       {s + "MO0", s + "MO9"}},
      {"the next one has room", {{s + "MO0", 1000}, {s + "MO1", 100}}, 500, false, "MO", s + "MO1",
       {s + "MO0", s + "MO1"}},
      {"sequence used up",
       {{s + "MO0", 900}, {s + "MO1", 900}, {s + "MO2", 900}, {s + "MO3", 900}, {s + "MO4", 900},
        {s + "MO5", 900}, {s + "MO6", 900}, {s + "MO7", 900}, {s + "MO8", 900}, {s + "MO9", 900}},
       500, false, "MO", s + "MO0",
       {s + "MO0", s + "MO1", s + "MO2", s + "MO3", s + "MO4", s + "MO5", s + "MO6", s + "MO7",
        s + "MO8", s + "MO9"},
       "!Warning: Every sequence character of today's bundles for 2:250/20 is in use; adding to "
       "'C:\\OUT\\0000fff6.MO0'\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    clearOutbound();
    for (const auto& [name, size] : c.files) dir.writeFile("OUT/" + name, std::string(size, 'z'));
    run.cfg.compressedMailMaxBytes = c.limit;
    run.cfg.newArchiveExt = c.newArchiveExt;
    run.cfg.arcmailDayLetters = c.today;
    // The log grows over all rows, so only the text added from here on belongs to this one.
    const size_t loggedBefore = log().size();

    EXPECT_EQ(prepare(), c.bundle);
    std::vector<std::string> left = c.left;
    left.push_back("00fa0014.FLO");
    std::sort(left.begin(), left.end());
    EXPECT_EQ(dir.listNames("OUT"), left);
    EXPECT_EQ(dir.readFile("OUT/00fa0014.FLO"), flowLine(c.bundle));
    const std::string logged = log().substr(loggedBefore);
    // Checked in both directions: a row without a warning fails if one is logged.
    EXPECT_EQ(logged.find("!Warning: Every sequence") != std::string::npos, *c.warning != '\0') << logged;
    if (*c.warning) {
      EXPECT_NE(logged.find(c.warning), std::string::npos) << logged;
    }
  }
}

TEST_F(PrepareBundleTest, FlowFileOfTheBundle) {
  const std::string bundle = "0000fff6.MO0";
  struct Case {
    const char* label;
    std::string existingName, existing;  // a flow file before the call
    char flavour;
    std::string flowName, flow;  // the flow file afterwards
  };
  const std::string other = "^/srv/files/nodelist.zip\r\n";
  // An existing flow file is used whatever its flavour, even an empty one, so a node does not end
  // up with two. The bundle counts as listed even in other letter case and behind another prefix
  // character, and is then not added again. An open last line is closed first, as the new entry
  // would otherwise run into it.
  const Case cases[] = {
      {"new crash flow file", "", "", 'C', "00fa0014.CLO", flowLine(bundle)},
      {"hold", "", "", 'H', "00fa0014.HLO", flowLine(bundle)},
      {"direct", "", "", 'D', "00fa0014.DLO", flowLine(bundle)},
      {"a flow file of any flavour wins", "00fa0014.CLO", other, 'F', "00fa0014.CLO",
       other + flowLine(bundle)},
      {"a last line without its line end", "00fa0014.FLO", "^/srv/files/nodelist.zip", 'F', "00fa0014.FLO",
       "^/srv/files/nodelist.zip\n" + flowLine(bundle)},
      {"listed already", "00fa0014.FLO", other + flowLine(bundle), 'F', "00fa0014.FLO",
       other + flowLine(bundle)},
      {"listed in other letter case", "00fa0014.FLO", "#" + dir.path("out/0000FFF6.mo0") + "\r\n", 'F',
       "00fa0014.FLO", "#" + dir.path("out/0000FFF6.mo0") + "\r\n"},
      {"Ctrl-Z bytes become line feeds", "00fa0014.HLO", other + "\x1a" + other + "\x1a", 'F',
       "00fa0014.HLO", other + "\n" + other + "\n" + flowLine(bundle)},
      {"empty flow file", "00fa0014.FLO", "", 'C', "00fa0014.FLO", flowLine(bundle)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    clearOutbound();
    // The name decides whether a file is made, because empty content is a case of its own.
    if (!c.existingName.empty()) dir.writeFile("OUT/" + c.existingName, c.existing);
    EXPECT_EQ(prepare(c.flavour), bundle);
    // The flow file stands alone: the bundle it lists does not exist yet.
    EXPECT_EQ(dir.listNames("OUT"), std::vector<std::string>{c.flowName});
    EXPECT_EQ(dir.readFile("OUT/" + c.flowName), c.flow);
  }
}

TEST_F(PrepareBundleTest, FlowFileThatCannotBeWritten) {
  // The bundle name alone is not enough for success; without its flow line the call has to fail.
  host.failCreate(".FLO");
  EXPECT_EQ(prepare(), "");
  EXPECT_FALSE(dir.exists("OUT/00fa0014.FLO"));

  // A flow line cut short by a full disk is no success either.
  host.clearFaults();
  dir.writeFile("OUT/00fa0014.FLO", "^/srv/files/a.txt\r\n");
  host.shortWriteAfter(5, ".FLO");
  EXPECT_EQ(prepare(), "");
}

TEST_F(PrepareBundleTest, AttachMessageAnnouncesANewBundleOnly) {
  run.cfg.netmailNextMsg = 5;
  EXPECT_EQ(prepare('C', true), "0000fff6.MO0");
  // The message takes the place of the flow file, so the outbound directory stays empty.
  EXPECT_EQ(dir.listNames("OUT"), std::vector<std::string>{});
  ASSERT_TRUE(dir.exists("NETMAIL/5.Msg"));
  const std::string message = dir.readFile("NETMAIL/5.Msg");
  // The sender's name opens the message file; the length 8 takes in the zero byte that ends it.
  EXPECT_EQ(message.substr(0, 8), std::string("ARCmail\0", 8));
  EXPECT_NE(message.find(dir.path("OUT/0000fff6.MO0")), std::string::npos);

  // The bundle now exists and is reused: no second message.
  dir.writeFile("OUT/0000fff6.MO0", std::string(100, 'z'));
  EXPECT_EQ(prepare('C', true), "0000fff6.MO0");
  EXPECT_EQ(dir.listNames("NETMAIL"), std::vector<std::string>{"5.Msg"});

  // Once sent (truncated), the next bundle gets a message of its own.
  dir.writeFile("OUT/0000fff6.MO0", "");
  // The empty MO0 counts as sent, so the sequence moves to MO1, a new name that needs its own
  // message.
  EXPECT_EQ(prepare('C', true), "0000fff6.MO1");
  EXPECT_EQ(dir.listNames("NETMAIL"), (std::vector<std::string>{"5.Msg", "6.Msg"}));
}

// A run that ended after the announcement, before the first packet went
// into the bundle: the next run finds the announcement and makes no other.
// Once it is sent, a new bundle of the same name is announced again.
TEST_F(PrepareBundleTest, AnAnnouncementWaitingForItsBundleIsNotMadeAgain) {
  run.cfg.netmailNextMsg = 5;
  EXPECT_EQ(prepare('C', true), "0000fff6.MO0");
  // No bundle file was written in between, so the name is MO0 again, and only the waiting message
  // can stop a second one.
  EXPECT_EQ(prepare('C', true), "0000fff6.MO0");
  EXPECT_EQ(dir.listNames("NETMAIL"), std::vector<std::string>{"5.Msg"});

  std::string message = dir.readFile("NETMAIL/5.Msg");
  // Offset 186 is the low byte of the attribute word: the text fields take 36 + 36 + 72 + 20 = 164
  // bytes, and eleven 16-bit words follow before it.
  message[186] = static_cast<char>(message[186] | kMsgSent);
  dir.writeFile("NETMAIL/5.Msg", message);
  // The name is the same, but a message marked Sent no longer counts as waiting, so 6.Msg is made.
  EXPECT_EQ(prepare('C', true), "0000fff6.MO0");
  EXPECT_EQ(dir.listNames("NETMAIL"), (std::vector<std::string>{"5.Msg", "6.Msg"}));
}

}  // namespace
}  // namespace ek
