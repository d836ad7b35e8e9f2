/*
 * Checks how a message is written as a numbered file and how a later run finds out whether its
 * message was already stored. WriteStoredMessage picks the number through a counter owned by the
 * caller, steps over names already taken, and writes header, prefix, text, extra and one NUL.
 * StoredMessageBytes gives the same content in memory, and FindStoredCopy compares it with files
 * from a starting number upwards. The tests read the resulting files, log, console and counter.
 */
#include "msgbase/stored_message.h"

#include "msgbase/message_dir.h"
#include "msgbase_fixture.h"

namespace ek {
namespace {

class StoredMessage : public MsgBaseTest {
 protected:
  StoredMessage() {
    SetField(header.from, "Ann");
    SetField(header.to, "All");
    SetField(header.subject, "Test");
    SetField(header.date, "04 Jul 26  09:05:03");
    header.attribute = kMsgLocal;
  }
  MsgHeader header;
};

TEST_F(StoredMessage, WritesHeaderTextAndOneNulAsTheNextNumber) {
  dir.writeFile("AREA/5.MSG", "old");
  uint16_t counter = 0;
  // A counter of 0 makes the call look up the next number itself: 5 exists, so it writes 6 and
  // leaves 7 for the following call.
  EXPECT_EQ(WriteStoredMessage(run.host, run.log, header, "Hello\r", "", "C:\\AREA", counter), StoreResult::kStored);
  EXPECT_EQ(counter, 7);
  EXPECT_EQ(dir.readFile("AREA/6.Msg"), HeaderBytes(header) + "Hello\r" + '\0');
  EXPECT_EQ(host.console(), "#0006 ");
}

// Numbers end at 65535; a stray 65535.Msg formerly made the next one 0.Msg.
TEST_F(StoredMessage, NoMessageAfter65535) {
  dir.writeFile("AREA/65534.MSG", "old");
  uint16_t counter = 0;
  EXPECT_EQ(WriteStoredMessage(run.host, run.log, header, "Last\r", "", "C:\\AREA", counter), StoreResult::kStored);
  EXPECT_TRUE(dir.exists("AREA/65535.Msg"));
  // Tries a fresh counter and the one left by storing 65535. Neither may wrap round to a low
  // number.
  for (uint16_t start : {uint16_t{0}, counter}) {
    uint16_t again = start;
    EXPECT_EQ(WriteStoredMessage(run.host, run.log, header, "More\r", "", "C:\\AREA", again),
              StoreResult::kNotCreated);
  }
  // The refused calls must leave no file behind.
  EXPECT_EQ(dir.listNames("AREA"), (std::vector<std::string>{"65534.MSG", "65535.Msg"}));
  EXPECT_NE(logText().find("!No message number left in C:\\AREA: C:\\AREA\\65535.Msg exists\r\n"), std::string::npos)
      << logText();
}

// The prefix is the last argument but comes first in the file. Each part is cut at its own NUL, so
// "P\0p", "T\0t" and "E\0e" join to "PTE"; a NUL let through would end the message early for a
// reader.
TEST_F(StoredMessage, PrefixTextAndExtraEndInASingleNul) {
  struct Case {
    const char* name;
    std::string prefix, text, extra, body;
  };
  const Case cases[] = {
      {"prefix and extra", "AREA:TEST\r", "Body\r", "SEEN-BY: 1/2\r",
       "AREA:TEST\rBody\rSEEN-BY: 1/2\r"},
      {"extra only", "", "Body\r", "PATH: 1/2\r", "Body\rPATH: 1/2\r"},
      {"each part ends at its NUL", std::string("P\0p", 3), std::string("T\0t", 3),
       std::string("E\0e", 3), "PTE"},
      {"empty text", "", "", "", ""},
  };
  uint16_t counter = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Saved before the call, which moves the counter on; the four cases write 2.Msg to 5.Msg.
    uint16_t number = counter;
    ASSERT_EQ(WriteStoredMessage(run.host, run.log, header, c.text, c.extra, "C:\\AREA", counter, c.prefix), StoreResult::kStored);
    std::string file = dir.readFile("AREA/" + std::to_string(number) + ".Msg");
    EXPECT_EQ(file, HeaderBytes(header) + c.body + '\0');
    EXPECT_EQ(std::count(file.begin() + kMsgHeaderSize, file.end(), '\0'), 1);
  }
}

// With verbose off the "#0002 " progress text is dropped, but the message is still stored.
TEST_F(StoredMessage, QuietRunPrintsNoProgress) {
  run.log.verbose = false;
  uint16_t counter = 2;
  ASSERT_EQ(WriteStoredMessage(run.host, run.log, header, "x", "", "C:\\AREA", counter), StoreResult::kStored);
  EXPECT_EQ(host.console(), "");
}

TEST_F(StoredMessage, NumbersAbove32767AreNamedUnsigned) {
  uint16_t counter = 40000;
  ASSERT_EQ(WriteStoredMessage(run.host, run.log, header, "x", "", "C:\\AREA", counter), StoreResult::kStored);
  EXPECT_TRUE(dir.exists("AREA/40000.Msg"));
  // The number is padded to at least four digits, so five digits print in full, and as unsigned:
  // 40000 is not shown as -25536.
  EXPECT_EQ(host.console(), "#40000 ");
  EXPECT_EQ(counter, 40001);
}

TEST_F(StoredMessage, NeverOverwritesAMessageWrittenMeanwhile) {
  // Another program wrote 3 and 4 after the counter was set; one of them is
  // spelt in lower case.
  dir.writeFile("AREA/3.MSG", "theirs 3");
  dir.writeFile("AREA/4.msg", "theirs 4");
  uint16_t counter = 3;
  // 3 and 4 are taken whatever the case of their names, so the message becomes 5 and the counter
  // 6. Overwriting would destroy the other program's mail.
  ASSERT_EQ(WriteStoredMessage(run.host, run.log, header, "mine", "", "C:\\AREA", counter), StoreResult::kStored);
  EXPECT_EQ(dir.readFile("AREA/3.MSG"), "theirs 3");
  EXPECT_EQ(dir.readFile("AREA/4.msg"), "theirs 4");
  EXPECT_EQ(dir.readFile("AREA/5.Msg"), HeaderBytes(header) + "mine" + '\0');
  EXPECT_EQ(counter, 6);
  // The high-water-mark message is a taken number too.
  dir.writeFile("AREA/1.MSG", "hwm");
  counter = 1;
  ASSERT_EQ(WriteStoredMessage(run.host, run.log, header, "next", "", "C:\\AREA", counter), StoreResult::kStored);
  EXPECT_EQ(dir.readFile("AREA/1.MSG"), "hwm");
  EXPECT_TRUE(dir.exists("AREA/2.Msg"));
}

// A failed create uses up its number: the counter goes from 7 to 8, and no other number is tried
// in the same call.
TEST_F(StoredMessage, CreateFailureIsLoggedAndTheCounterMovesOn) {
  struct Case {
    const char* name;
    const char* directory;
    bool denied;
    const char* error;
  };
  const Case cases[] = {
      {"missing directory", "C:\\NOWHERE", false, "No such file or directory"},
      {"permission denied", "C:\\AREA", true, "Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Log, console and faults are cleared for each case, so the exact comparisons below see the
    // output of one call.
    dir.writeFile("Ek.Log", "");
    host.clearConsole();
    host.clearFaults();
    if (c.denied) host.failCreate("/AREA/");
    // 640 * 1024 bytes show up as "mem=640k" in the log line.
    host.setAvailableMemory(640 * 1024);
    uint16_t counter = 7;
    EXPECT_EQ(WriteStoredMessage(run.host, run.log, header, "lost", "", c.directory, counter), StoreResult::kNotCreated);
    EXPECT_EQ(counter, 8);
    std::string name = std::string(c.directory) + "\\7.Msg";
    // The log gets the system's error text and the free memory as well; the console shows just the
    // message and the file name, after the progress text already printed.
    EXPECT_EQ(logText(), "!Error: Can't create message\r\n" + name + "; " + c.error +
                             "; mem=640k\r\n");
    EXPECT_EQ(host.console(), "#0007 \nError: Can't create message\n" + name + "\n");
  }
  EXPECT_FALSE(dir.exists("AREA/7.Msg"));
}

TEST_F(StoredMessage, ShortWriteIsReportedAsWriteFailed) {
  // Budgets cut the header, the text and the final NUL.
  for (uint64_t budget : {0, 100, 195, 198}) {
    SCOPED_TRACE(budget);
    host.shortWriteAfter(budget, "/AREA/");
    uint16_t counter = 2;
    EXPECT_EQ(WriteStoredMessage(run.host, run.log, header, "Body", "Tail", "C:\\AREA", counter),
              StoreResult::kWriteFailed);
  }
  // One byte more and it is written.
  host.shortWriteAfter(199, "/AREA/");
  uint16_t counter = 2;
  EXPECT_EQ(WriteStoredMessage(run.host, run.log, header, "Body", "Tail", "C:\\AREA", counter), StoreResult::kStored);
}

// A message a run that ended may have stored: found whole apart from its
// dates, found cut short (and deleted), or not there; other messages at the
// numbers tried are stepped over and left alone.
TEST_F(StoredMessage, FindStoredCopyTellsWholeFromTornAndLeavesOthers) {
  const std::string bytes = StoredMessageBytes(header, "Body\r", "SEEN-BY: 1/1\r");
  MsgHeader earlier = header;
  earlier.dateArrivedDate = 0x5555;  // stamped by the run that ended
  const std::string stored = StoredMessageBytes(earlier, "Body\r", "SEEN-BY: 1/1\r");
  // Makes sure the two differ in the arrival date; otherwise the kWhole result below would prove
  // nothing about dates being ignored.
  ASSERT_NE(stored, bytes);
  dir.writeFile("AREA/4.Msg", "somebody else's");
  dir.writeFile("AREA/5.Msg", stored);
  // The search starts at 4, finds a different message there and goes on to 5.
  EXPECT_EQ(FindStoredCopy(run.host, run.log, "C:\\AREA", 4, bytes), StoredCopy::kWhole);
  // Starting at 6, it does not look back at the copy in 5.
  EXPECT_EQ(FindStoredCopy(run.host, run.log, "C:\\AREA", 6, bytes), StoredCopy::kNone);

  // 200 bytes are the full header and the first 10 bytes after it, a true beginning of the
  // message, so the file counts as torn. The empty 6.Msg is removed along with it.
  dir.writeFile("AREA/5.Msg", stored.substr(0, 200));
  dir.writeFile("AREA/6.Msg", "");
  EXPECT_EQ(FindStoredCopy(run.host, run.log, "C:\\AREA", 4, bytes), StoredCopy::kTornRemoved);
  EXPECT_EQ(dir.listNames("AREA"), std::vector<std::string>{"4.Msg"});
  // Its content is short as well, but it is not a beginning of our message, so it must survive.
  EXPECT_EQ(dir.readFile("AREA/4.Msg"), "somebody else's");

  // Same header but another text: this is a different message, not a torn copy, and must not be
  // deleted.
  dir.writeFile("AREA/5.Msg", StoredMessageBytes(header, "Other\r", ""));
  EXPECT_EQ(FindStoredCopy(run.host, run.log, "C:\\AREA", 5, bytes), StoredCopy::kNone);
  EXPECT_TRUE(dir.exists("AREA/5.Msg"));
}

}  // namespace
}  // namespace ek
