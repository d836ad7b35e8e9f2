/*
 * Checks what happens when a dupe file that already holds its full number of areas meets a new
 * one. The fixture writes such a file byte by byte and keeps a copy in `full`; the tests then toss
 * keys, compare the file with that copy, and reopen it to see that the answers also hold from
 * disk.
 */
#include <gtest/gtest.h>

#include "dupes/dupe_check.h"
#include "dupes/dupe_database_fixture.h"

namespace ek {
namespace {

using Answers = std::vector<DupeAnswer>;

constexpr char kFullMessage[] = "Dupe file capacity exceeded. New areas overlay last record.";

// A file holding 2048 areas "A0".."A2047", each with the key n of its number.
class DupeOverlayTest : public DupeDatabaseTest {
 protected:
  DupeOverlayTest() {
    std::vector<std::string> tags;
    std::string records;
    for (uint16_t n = 0; n < kDupeMaxAreas; ++n) {
      tags.push_back("A" + std::to_string(n));
      records += RecordBytes(kRecordSize, tags.back(), 3, 1, {Key(n)});
    }
    full = HeaderBytes(99, kRecordSize, tags) + records;
    writeFile(full);
  }

  // Counts over the whole log, so messages from before a reopen() are included.
  size_t countFullMessages() const {
    size_t count = 0;
    std::string log = logText();
    for (size_t at = log.find(kFullMessage); at != std::string::npos;
         at = log.find(kFullMessage, at + 1)) {
      ++count;
    }
    return count;
  }

  std::string full;
};

TEST_F(DupeOverlayTest, SelectedWithoutKeysTheNewAreaTakesNothing) {
  LoadDupeDatabase(run);
  EXPECT_EQ(toss("NEW.AREA", {}), Answers{});
  EXPECT_EQ(countFullMessages(), 1u);
  toss("A5", {Key(9)});  // a save that rewrites nothing of the header
  // The last area still knows its key, so merely selecting a new area did not overlay its record.
  EXPECT_EQ(toss("A2047", {Key(2047)}), (Answers{kDup}));
  reopen();
  EXPECT_EQ(toss("A2047", {Key(2047)}), (Answers{kDup}));
}

TEST_F(DupeOverlayTest, NewAreaWithKeysReplacesTheLastRecord) {
  LoadDupeDatabase(run);
  EXPECT_EQ(toss("NEW.AREA", {Key(1)}), (Answers{kNew}));

  const std::string bytes = fileBytes();
  ASSERT_EQ(bytes.size(), full.size());
  // The area count stays at 2048; only the last tag CRC in the header and the last record change.
  EXPECT_EQ(bytes.substr(4, 2), Le16(2048));
  EXPECT_EQ(bytes.substr(kDupeHeaderSize - 2, 2), Le16(TagCrc16("NEW.AREA")));
  EXPECT_EQ(bytes.substr(kDupeHeaderSize + 2047 * kRecordSize),
            RecordBytes(kRecordSize, "NEW.AREA", 3, 1, {Key(1)}));
  // From byte 6 up to, but not including, that last CRC.
  EXPECT_EQ(bytes.substr(6, kDupeHeaderSize - 8), full.substr(6, kDupeHeaderSize - 8));
  EXPECT_EQ(bytes.substr(kDupeHeaderSize, 2047 * kRecordSize),
            full.substr(kDupeHeaderSize, 2047 * kRecordSize));

  reopen();
  EXPECT_EQ(toss("NEW.AREA", {Key(1)}), (Answers{kDup}));
  EXPECT_EQ(toss("A0", {Key(0)}), (Answers{kDup}));
  EXPECT_EQ(countFullMessages(), 1u);
  // A2047 is now a new area itself and overlays the last record in turn, hence the second message.
  EXPECT_EQ(toss("A2047", {Key(2047)}), (Answers{kNew})) << "its record was taken over";
  EXPECT_EQ(countFullMessages(), 2u);
}

}  // namespace
}  // namespace ek
