/*
 * Checks how waiting packets are chosen from a directory and what becomes of a file once it has
 * been tossed. The selection cases call PickOldestFile through pick() on files with chosen DOS
 * stamps. The others put packets into IN, run TossPacketDirectory and compare its return value,
 * the files left behind, the stored messages and the log and console text. Files that can be
 * neither deleted nor renamed are passed over for the rest of the run, so some cases call
 * TossPacketDirectory twice on the same run state.
 */
#include "inbound/packet_directory.h"

#include <gtest/gtest.h>

#include "packet_toss_fixture.h"

namespace ek {
namespace {

class PacketDirectoryTest : public PacketTossTest {
 protected:
  // The content is filler, since the selection cases depend on name, size and stamp alone.
  void file(const std::string& name, size_t size, uint16_t date, uint16_t time) {
    put(name, std::string(size, 'x'));
    ASSERT_TRUE(host.setFileStamp("C:\\IN\\" + name, DosStamp{date, time}));
  }
  void packet(const std::string& name, const std::string& bytes, uint16_t date = 0x3000,
              uint16_t time = 0) {
    put(name, bytes);
    ASSERT_TRUE(host.setFileStamp("C:\\IN\\" + name, DosStamp{date, time}));
  }
  std::string pick(const std::string& pattern, const std::vector<std::string_view>& extensions,
                   size_t length, const std::vector<std::string>& passedOver = {}) {
    PickedFile picked;
    std::vector<std::string> skipped = passedOver;
    if (!PickOldestFile(run, pattern, extensions, length, picked, skipped)) return "<none>";
    return picked.name + ":" + std::to_string(picked.size);
  }
  std::string goodPacket(const std::string& subject) {
    return fromLink().echomail("AREA.A", subject, "Hello").bytes();
  }
  // The header is good and carries the password that the secure case configures, so the packet
  // gets past the password check there. Its one message has type 7, which the tosser does not
  // accept, and so the toss ends as grunged.
  std::string grungedPacket() {
    ek_test::PacketMessage m;
    m.type = 7;
    ek_test::PacketBuilder p = fromLink();
    return p.password("linkone").message(m).bytes();
  }
};

TEST_F(PacketDirectoryTest, PicksTheOldestByDateThenTimeWhateverTheName) {
  file("A.PKT", 100, 0x3002, 0x0005);
  file("B.PKT", 100, 0x3001, 0x0009);
  file("C.PKT", 100, 0x3001, 0x0003);
  file("D.PKT", 100, 0x3001, 0x0003);  // a tie: the first found wins
  EXPECT_EQ(pick("C:\\IN\\*.PKT", {"PKT"}, 3), "C.PKT:100");
  // The lower-case entry still rules out C.PKT, so passed-over names match without regard to case
  // and the tied D.PKT comes next.
  EXPECT_EQ(pick("C:\\IN\\*.PKT", {"PKT"}, 3, {"c.pkt"}), "D.PKT:100");
  // Date and time compare as unsigned words.
  file("E.PKT", 100, 0xF000, 0x0000);
  // Read as signed words, 0xF000 would be negative and E.PKT would win. The time of 0xFFFF does
  // not count against F.PKT, because the dates already differ.
  file("F.PKT", 100, 0x7000, 0xFFFF);
  EXPECT_EQ(pick("C:\\IN\\*.PKT", {"PKT"}, 3, {"C.PKT", "D.PKT", "B.PKT", "A.PKT"}), "F.PKT:100");
}

TEST_F(PacketDirectoryTest, LeavesOutSmallFilesDashedNamesAndOtherExtensions) {
  file("SMALL.PKT", 27, 0x1000, 0);
  file("AB-CD.PKT", 100, 0x1000, 0);
  file("NODOT", 100, 0x1000, 0);
  file("0000FFFF.ZIP", 100, 0x1000, 0);
  // The length of 2 compares just the first two characters of an extension, so "TU" also covers
  // "tu1". Here no file has a day extension yet.
  EXPECT_EQ(pick("C:\\IN\\*.*", {"SU", "MO", "TU"}, 2), "<none>");
  file("0000FFFF.tu1", 28, 0x2000, 0);  // letter case ignored, 28 bytes taken
  file("ABCDEFGH-.MO0", 100, 0x2001, 0);  // "-" only after eight characters
  EXPECT_EQ(pick("C:\\IN\\*.*", {"SU", "MO", "TU"}, 2), "0000FFFF.tu1:28");
  EXPECT_EQ(pick("C:\\IN\\*.*", {"SU", "MO", "TU"}, 2, {"0000FFFF.TU1"}), "ABCDEFGH-.MO0:100");
  // Both files with a PKT extension fall out for other reasons: SMALL.PKT is one byte under the
  // 28-byte minimum and AB-CD.PKT has its dash within the first eight characters.
  EXPECT_EQ(pick("C:\\IN\\*.*", {"PKT"}, 3), "<none>");
}

// One call meets a good, a grunged, a null, a short and a wrongly protected packet, stamped so
// that they are taken in that order. Good, null and short ones are deleted; the grunged one
// becomes BAD_BNDL and the refused one SEC_BNDL.
TEST_F(PacketDirectoryTest, EachResultDeletesOrMovesThePacket) {
  run.cfg.secure = true;
  run.cfg.passwords = {{kLink, "linkone"}};
  ek_test::PacketBuilder withPassword = fromLink();
  withPassword.password("linkone").echomail("AREA.A", "good", "Hello");
  ek_test::PacketBuilder wrong = fromLink();
  wrong.password("nope").echomail("AREA.A", "refused", "Hello");
  packet("GOOD.PKT", withPassword.bytes(), 0x3001);
  packet("GRUNGED.PKT", grungedPacket(), 0x3002);
  // It has no password, yet in secure mode it is deleted as null instead of being set aside as
  // SEC_BNDL.
  packet("NULL.PKT", fromLink().bytes(), 0x3003);
  packet("SHORT.PKT", std::string(30, 'x'), 0x3004);
  packet("WRONG.PKT", wrong.bytes(), 0x3005);
  packet("TINY.PKT", std::string(20, 'x'), 0x3000);  // never picked up
  // With 000 and 001 taken, the grunged packet must get 002. SEC_BNDL is numbered on its own and
  // starts at 000.
  put("BAD_BNDL.000", "x");
  put("BAD_BNDL.001", "x");

  EXPECT_EQ(TossPacketDirectory(run, "C:\\IN"), 1);
  EXPECT_EQ(dir.listNames("IN"), (std::vector<std::string>{"BAD_BNDL.000", "BAD_BNDL.001",
                                                           "BAD_BNDL.002", "SEC_BNDL.000",
                                                           "TINY.PKT"}));
  EXPECT_EQ(dir.readFile("IN/BAD_BNDL.002"), grungedPacket());
  EXPECT_EQ(dir.readFile("IN/SEC_BNDL.000"), wrong.bytes());
  EXPECT_EQ(messages("ECHO/A").size(), 1u);
  const std::string console = host.console();
  EXPECT_NE(console.find("Toss of bundle C:\\IN\\GOOD.PKT successful, deleting.\n"), std::string::npos);
  EXPECT_NE(console.find("\nGrunged bundle, saving as Renamed 'GRUNGED.PKT' to 'BAD_BNDL.002'\n"),
            std::string::npos)
      << console;
  EXPECT_NE(console.find("\nBad password for bundle C:\\IN\\WRONG.PKT, saving as Renamed 'WRONG.PKT' "
                         "to 'SEC_BNDL.000'\n"),
            std::string::npos);
  EXPECT_NE(console.find("\nNull bundle, deleting.\n"), std::string::npos);
  EXPECT_NE(log().find("!Renamed 'GRUNGED.PKT' to 'BAD_BNDL.002'\r\n"), std::string::npos);
  EXPECT_EQ(run.areas.table[0].tossed, 0);  // the area report ran and cleared it

  // The renamed files no longer have a PKT extension and TINY.PKT is too small, so nothing is left
  // to take.
  EXPECT_EQ(TossPacketDirectory(run, "C:\\IN"), 0);
}

// The names sort the other way round from the dates, so tossing by name would swap the two
// subjects. Numbering starts at 2 because 1.MSG is kept for the high water mark.
TEST_F(PacketDirectoryTest, TossesOldestFirst) {
  packet("AAAA.PKT", goodPacket("second"), 0x3002);
  packet("ZZZZ.PKT", goodPacket("first"), 0x3001);
  EXPECT_EQ(TossPacketDirectory(run, "C:\\IN"), 1);
  EXPECT_LT(log().find("  @ ZZZZ.PKT"), log().find("  @ AAAA.PKT"));
  EXPECT_EQ(FieldText(stored("ECHO/A/2.Msg").header.subject), "first");
  EXPECT_EQ(FieldText(stored("ECHO/A/3.Msg").header.subject), "second");
}

TEST_F(PacketDirectoryTest, UnreadablePacketIsMovedAside) {
  packet("LOCKED.PKT", goodPacket("x"));
  host.failOpen("LOCKED.PKT");
  // The packet counts as taken although it could not be read, hence 1.
  EXPECT_EQ(TossPacketDirectory(run, "C:\\IN"), 1);
  EXPECT_NE(host.console().find("\nIO failure while unpacking C:\\IN\\LOCKED.PKT, saving as "),
            std::string::npos);
  EXPECT_TRUE(dir.exists("IN/BAD_BNDL.000"));
}

TEST_F(PacketDirectoryTest, StopsAfterAPacketWhenMaxMsgsWasReached) {
  packet("ONE.PKT", goodPacket("one"), 0x3001);
  packet("TWO.PKT", goodPacket("two"), 0x3002);
  // Set before the call, yet ONE.PKT is still tossed and deleted: the flag is looked at after a
  // packet, not before the first.
  run.totals.maximumReached = true;
  EXPECT_EQ(TossPacketDirectory(run, "C:\\IN"), 1);
  EXPECT_EQ(dir.listNames("IN"), std::vector<std::string>{"TWO.PKT"});
}

// LATER.PKT is the newest, so its message being stored shows that the two immovable files do not
// hold up the rest of the directory.
TEST_F(PacketDirectoryTest, FileThatCanBeNeitherDeletedNorMovedIsTakenOnce) {
  packet("STUCK.PKT", goodPacket("once"), 0x3001);
  packet("BROKEN.PKT", grungedPacket(), 0x3002);
  packet("LATER.PKT", goodPacket("later"), 0x3003);
  host.failRemove("STUCK.PKT");
  host.failRename("BROKEN.PKT");
  host.failRemove("BROKEN.PKT");
  EXPECT_EQ(TossPacketDirectory(run, "C:\\IN"), 1);
  EXPECT_EQ(messages("ECHO/A").size(), 2u);
  EXPECT_TRUE(messages("DUPES").empty());  // not tossed a second time
  // The local variable hides the fixture's method of the same name, even in its own initializer,
  // so the call needs this->.
  const std::string log = this->log();
  EXPECT_NE(log.find("!Unable to delete 'C:\\IN\\STUCK.PKT'; "), std::string::npos) << log;
  EXPECT_NE(log.find("!Could not rename 'BROKEN.PKT' to 'BAD_BNDL.000'; left where it is; "),
            std::string::npos);
  EXPECT_EQ(dir.listNames("IN"), (std::vector<std::string>{"BROKEN.PKT", "STUCK.PKT"}));

  // A later pass over the same directory in this run takes neither again.
  EXPECT_EQ(TossPacketDirectory(run, "C:\\IN"), 0);
  EXPECT_EQ(messages("ECHO/A").size(), 2u);
}

// A packet with intact messages before its damage is never deleted for want
// of a BAD_BNDL name (formerly "Could not rename ... Deleted."): it stays,
// with a log line, and is not taken again in the run.
TEST_F(PacketDirectoryTest, PacketThatCannotBeMovedAsideStaysAndIsPassedOver) {
  struct Case {
    bool allNamesTaken;
    std::string logLine;
  };
  for (const Case& c : {Case{true, "!Could not rename 'BROKEN.PKT': BAD_BNDL.000 to BAD_BNDL.999 are all taken; "
                                   "left where it is\r\n"},
                        Case{false, "!Could not rename 'BROKEN.PKT' to 'BAD_BNDL.000'; left where it is; "}}) {
    SCOPED_TRACE(c.logLine);
    // Drive C moves to an empty directory for each case. The log was opened in SetUp under the
    // fixture's own directory, and log() goes on reading it there.
    ScratchDir fresh;
    host.mapDrive('C', fresh.path());
    fresh.makeDir("IN");
    host.clearFaults();
    // Both cases use the same path, so an entry left by the first would make the second pass over
    // BROKEN.PKT.
    run.stuckFiles.clear();
    if (c.allNamesTaken) {
      // Fills the whole three-digit range, 1000 names from 000 to 999, so that no free name
      // remains.
      for (int i = 0; i <= 999; ++i) fresh.writeFile(Format("IN/BAD_BNDL.%03d", i), "");
    } else {
      host.failRename("BROKEN.PKT");
    }
    const std::string broken = grungedPacket();
    fresh.writeFile("IN/BROKEN.PKT", broken);
    EXPECT_EQ(TossPacketDirectory(run, "C:\\IN"), 1);
    EXPECT_EQ(fresh.readFile("IN/BROKEN.PKT"), broken);
    EXPECT_NE(log().find(c.logLine), std::string::npos) << log();
    EXPECT_EQ(TossPacketDirectory(run, "C:\\IN"), 0);
  }
}

}  // namespace
}  // namespace ek
