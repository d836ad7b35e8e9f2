#include "outbound/pack_recovery.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include "outbound/outbound_fixture.h"
#include "outbound/pack_journal.h"
#include "support/message_file.h"

namespace ek {
namespace {

using Kind = PackRecord::Kind;

// Message bytes: the type word 2, then the text.
std::string M(const std::string& text) { return std::string("\2\0", 2) + text; }

// A packet: a 58-byte header of one letter, message bytes, the end mark.
std::string Packet(char header, const std::string& messages) {
  return std::string(58, header) + messages + std::string("\0\0", 2);
}

class PackRecovery : public OutboundTest {
 protected:
  // The journal an earlier run left, of these records.
  void leave(const std::vector<PackRecord>& records) const {
    std::string text;
    for (const PackRecord& r : records) text += EncodePackRecord(r);
    dir.writeFile("EKPACK.JNL", text);
  }
  std::string out(const std::string& name) const { return dir.path("OUT/" + name); }
};

// Appends ended at each stage: the source still there means the target goes
// back to what it was (its end mark too); a source gone means it was whole.
TEST_F(PackRecovery, AnAppendLeftHalfDoneIsUndone) {
  const std::string target = Packet('T', M("old"));
  const std::string source = Packet('S', M("new"));
  struct Case {
    const char* what;
    std::string left;  // the target as the run left it
    bool sourceThere;
    std::string after;
  };
  const std::string appended = target.substr(0, target.size() - 2) + source.substr(58);
  const Case cases[] = {
      {"cut short after the end mark", target + M("n"), true, target},
      {"copied, end mark overwritten", appended, true, target},
      {"whole, source deleted", appended, false, appended},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.writeFile("OUT/00fa0014.CUT", c.left);
    if (c.sourceThere) dir.writeFile("OUT/00fa0014.OUT", source);
    leave({{Kind::Append, out("00fa0014.OUT"), out("00fa0014.CUT"), {}, {}, static_cast<int64_t>(target.size())}});
    RecoverPackJournal(run);
    EXPECT_EQ(dir.readFile("OUT/00fa0014.CUT"), c.after);
    EXPECT_EQ(dir.exists("OUT/00fa0014.OUT"), c.sourceThere);
    if (c.sourceThere) {
      EXPECT_EQ(dir.readFile("OUT/00fa0014.OUT"), source);
    }
    EXPECT_FALSE(dir.exists("EKPACK.JNL"));
    ::unlink(out("00fa0014.OUT").c_str());
  }
}

TEST_F(PackRecovery, FlowLinesAppendedAreTakenBackAndAMadeTargetGoes) {
  dir.writeFile("OUT/00fa0014.FLO", "^C:\\a.txt\r\n");
  dir.writeFile("OUT/00fa0014.CLO", "#C:\\b.MO0\r\n^C:\\a.txt\r\n");
  dir.writeFile("OUT/00fa001e.OUT", Packet('S', ""));
  dir.writeFile("OUT/00fa001e.HUT", Packet('S', M("ha")));
  leave({{Kind::Append, out("00fa0014.FLO"), out("00fa0014.CLO"), {}, {}, 11},
         {Kind::Append, out("00fa001e.OUT"), out("00fa001e.HUT"), {}, {}, -1}});
  RecoverPackJournal(run);
  EXPECT_EQ(dir.readFile("OUT/00fa0014.CLO"), "#C:\\b.MO0\r\n");
  EXPECT_EQ(dir.readFile("OUT/00fa0014.FLO"), "^C:\\a.txt\r\n");
  EXPECT_FALSE(dir.exists("OUT/00fa001e.HUT"));
  EXPECT_TRUE(dir.exists("OUT/00fa001e.OUT"));
}

TEST_F(PackRecovery, AFileThatIsNoPacketOrFlowFileIsNeverCut) {
  dir.writeFile("Ek.Cfg", "address 2:250/1\n");
  dir.writeFile("OUT/00fa0014.OUT", Packet('S', ""));
  leave({{Kind::Append, out("00fa0014.OUT"), dir.path("Ek.Cfg"), {}, {}, 0}});
  RecoverPackJournal(run);
  EXPECT_EQ(dir.readFile("Ek.Cfg"), "address 2:250/1\n");
  EXPECT_NE(logText().find("no packet or flow file"), std::string::npos) << logText();
}

// A netmail written onto its packet (or request file): taken back while its
// message is still there unmarked; kept once it is marked Sent or deleted.
TEST_F(PackRecovery, ANetmailNotYetMarkedIsTakenBackOffItsPacket) {
  const std::string before = Packet('T', M("old"));
  const std::string after = before.substr(0, before.size() - 2) + M("netmail") + std::string("\0\0", 2);
  struct Case {
    const char* what;
    const char* target;
    std::string left, was;
    int message;  // 0: deleted, 1: unmarked, 2: marked Sent
    std::string expected;
  };
  const Case cases[] = {
      {"unmarked", "00fa0014.OUT", after, before, 1, before},
      {"cut short", "00fa0014.OUT", before + M("net"), before, 1, before},
      {"marked Sent", "00fa0014.OUT", after, before, 2, after},
      {"deleted", "00fa0014.OUT", after, before, 0, after},
      {"request lines", "00fa0014.REQ", "a.zip\r\nb.zip\r\n", "a.zip\r\n", 1, "a.zip\r\n"},
      {"no packet or request file", "00fa0014.FLO", "a\r\nb\r\n", "a\r\n", 1, "a\r\nb\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.writeFile(std::string("OUT/") + c.target, c.left);
    ::unlink(dir.path("OUT/2.MSG").c_str());
    if (c.message != 0) {
      MsgHeader header = test::MessageHeader({"Sam", "Joe", "Hi", "15 Mar 24  11:00:00"},
                                             static_cast<uint16_t>(kMsgLocal | (c.message == 2 ? kMsgSent : 0)));
      dir.writeFile("OUT/2.MSG", test::MessageFileBytes(header, "Hello\r"));
    }
    leave({{Kind::Netmail, out("2.MSG"), out(c.target), {}, {}, static_cast<int64_t>(c.was.size())}});
    RecoverPackJournal(run);
    EXPECT_EQ(dir.readFile(std::string("OUT/") + c.target), c.expected);
    EXPECT_FALSE(dir.exists("EKPACK.JNL"));
  }
}

// A bundle addition: a packet still in the work directory goes back (the
// archiver's copy with it); without it the copy is the bundle made whole.
TEST_F(PackRecovery, ABundleAdditionIsPutBackOrCompleted) {
  const PackRecord record{Kind::Bundle, out("00fa0014.OUT"), out("0000fff6.MO0"), out("EKPACK.TMP"), "27f6e14a.PKT",
                          0};
  for (bool packetInWork : {true, false}) {
    SCOPED_TRACE(packetInWork ? "packet in the work directory" : "packet gone");
    dir.writeFile("OUT/0000fff6.MO0", "old bundle");
    dir.writeFile("OUT/EKPACK.TMP/0000fff6.MO0", "new bundle");
    dir.writeFile("OUT/EKPACK.TMP/zi123456", "archiver's temporary file");
    if (packetInWork) dir.writeFile("OUT/EKPACK.TMP/27f6e14a.PKT", Packet('P', ""));
    leave({record});
    RecoverPackJournal(run);
    EXPECT_EQ(dir.readFile("OUT/0000fff6.MO0"), packetInWork ? "old bundle" : "new bundle");
    EXPECT_EQ(dir.exists("OUT/00fa0014.OUT"), packetInWork);
    EXPECT_FALSE(dir.exists("OUT/EKPACK.TMP"));
    EXPECT_FALSE(dir.exists("EKPACK.JNL"));
    ::unlink(out("00fa0014.OUT").c_str());
  }
}

// A packet copied from another file system stays at its place until the
// bundle has taken it: a run ended at any moment leaves it exactly once,
// at its place with the bundle as it was, or in the bundle made whole. The
// copy's record lies above the bundle record written before the rename.
TEST_F(PackRecovery, ACopiedPacketIsLeftAtItsPlaceOrItsBundleCompleted) {
  const std::string packet = Packet('P', M("pp"));
  const std::string from = dir.path("IN/00fa0014.OUT");
  const PackRecord bundleRecord{Kind::Bundle, from, out("0000fff6.MO0"), out("EKPACK.TMP"), "27f6e14a.PKT", 0};
  PackRecord copyRecord = bundleRecord;
  copyRecord.kind = Kind::BundleCopy;
  struct Case {
    const char* what;
    bool copyRecorded;
    bool packetThere;       // at its place
    const char* packetCopy;  // in the work directory
    const char* bundleCopy;  // the archiver's bundle in the work directory
    const char* bundle;      // the bundle
    bool added;
  };
  const Case cases[] = {
      {"rename failed, copy not recorded", false, true, nullptr, nullptr, "old", false},
      {"copy recorded, not begun", true, true, nullptr, nullptr, "old", false},
      {"packet copy cut short", true, true, "PP", nullptr, "old", false},
      {"bundle copied", true, true, "PPpp", "old", "old", false},
      {"archiver done", true, true, "PPpp", "new", "old", false},
      {"packet deleted at its place", true, false, "PPpp", "new", "old", true},
      {"packet copy deleted", true, false, nullptr, "new", "old", true},
      {"bundle replaced", true, false, nullptr, nullptr, "new", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::unlink(from.c_str());
    dir.writeFile("OUT/0000fff6.MO0", c.bundle);
    dir.makeDir("OUT/EKPACK.TMP");
    if (c.packetThere) dir.writeFile("IN/00fa0014.OUT", packet);
    if (c.packetCopy != nullptr) dir.writeFile("OUT/EKPACK.TMP/27f6e14a.PKT", c.packetCopy);
    if (c.bundleCopy != nullptr) dir.writeFile("OUT/EKPACK.TMP/0000fff6.MO0", c.bundleCopy);
    if (c.copyRecorded) {
      leave({bundleRecord, copyRecord});
    } else {
      leave({bundleRecord});
    }
    RecoverPackJournal(run);
    EXPECT_EQ(dir.readFile("OUT/0000fff6.MO0"), c.added ? "new" : "old");
    EXPECT_EQ(dir.exists("IN/00fa0014.OUT"), !c.added);
    if (!c.added) {
      EXPECT_EQ(dir.readFile("IN/00fa0014.OUT"), packet);
    }
    EXPECT_FALSE(dir.exists("OUT/EKPACK.TMP"));
    EXPECT_FALSE(dir.exists("EKPACK.JNL"));
  }
}

TEST_F(PackRecovery, OnlyTheWorkDirectoryBesideTheBundleIsTouched) {
  dir.writeFile("keep/EKPACK.TMP/0000fff6.MO0", "not ours");
  dir.writeFile("OUT/0000fff6.MO0", "bundle");
  leave({{Kind::Bundle, out("00fa0014.OUT"), out("0000fff6.MO0"), dir.path("keep/EKPACK.TMP"), "1.PKT", 0}});
  RecoverPackJournal(run);
  EXPECT_EQ(dir.readFile("OUT/0000fff6.MO0"), "bundle");
  EXPECT_TRUE(dir.exists("keep/EKPACK.TMP/0000fff6.MO0"));
}

TEST_F(PackRecovery, APacketRenamedForAnAttachMessageGetsItsNameBack) {
  dir.writeFile("OUT/27f6e14a.PKT", Packet('P', ""));
  leave({{Kind::Attach, out("00fa0014.OUT"), out("27f6e14a.PKT"), {}, {}, 0}});
  RecoverPackJournal(run);
  EXPECT_TRUE(dir.exists("OUT/00fa0014.OUT"));
  EXPECT_FALSE(dir.exists("OUT/27f6e14a.PKT"));
}

// The records are undone last first: the packet a failed archiver was
// being appended back onto comes out of the work directory whole.
TEST_F(PackRecovery, RecordsAreUndoneLastFirst) {
  const std::string packet = Packet('P', M("pp"));
  dir.writeFile("OUT/00fa0014.OUT", Packet('T', M("tt")) + M("p"));  // a packet made meanwhile, append cut short
  dir.writeFile("OUT/EKPACK.TMP/27f6e14a.PKT", packet);
  const std::string workPacket = out("EKPACK.TMP/27f6e14a.PKT");
  leave({{Kind::Bundle, out("00fa0014.OUT"), out("0000fff6.MO0"), out("EKPACK.TMP"), "27f6e14a.PKT", 0},
         {Kind::Append, workPacket, out("00fa0014.OUT"), {}, {}, 64}});
  RecoverPackJournal(run);
  EXPECT_EQ(dir.readFile("OUT/00fa0014.OUT"), Packet('T', M("tt") + M("pp")));
  EXPECT_FALSE(dir.exists("OUT/EKPACK.TMP"));
}

}  // namespace
}  // namespace ek
