/*
 * Checks the pack journal, first as text and then as a file. Encoding and decoding must be exact
 * inverses, and decoding must tell a record cut off in writing from a damaged one. In the file the
 * records form a stack: BeginPackRecord hands out a mark, and EndPackRecord with that mark takes
 * the file back to it, so the newest record has to be ended first.
 */
#include "outbound/pack_journal.h"

#include <gtest/gtest.h>

#include "outbound/outbound_fixture.h"

namespace ek {
namespace {

using Kind = PackRecord::Kind;

TEST(PackJournalText, RecordsReadBackAsWritten) {
  // The third record has a tab, a percent sign, CR and LF in its path; unescaped, they would split
  // its fields or its line.
  const std::vector<PackRecord> records = {
      {Kind::Append, "/n/Out/00fa0014.OUT", "/n/Out/00fa0014.CUT", {}, {}, 1234},
      {Kind::Append, "/n/Out/00fa0014.FLO", "/n/Out/00fa0014.CLO", {}, {}, -1},
      {Kind::Bundle, "/n/Out/a\tb%c\r\n.OUT", "/n/Out/0000fff6.MO0", "/n/Out/EKPACK.TMP", "27f6e14a.PKT", 0},
      {Kind::BundleCopy, "/m/Out/00fa0014.OUT", "/n/Out/0000fff6.MO0", "/n/Out/EKPACK.TMP", "27f6e14a.PKT", 0},
      {Kind::Attach, "/n/Out/00fa0014.OUT", "/n/Out/27f6e14a.PKT", {}, {}, 0},
      {Kind::Netmail, "/n/Netmail/12.MSG", "/n/Out/00fa0014.REQ", {}, {}, 0},
  };
  std::string text;
  for (const PackRecord& r : records) text += EncodePackRecord(r);
  int refused = -1;
  EXPECT_EQ(DecodePackJournal(text, &refused), records);
  EXPECT_EQ(refused, 0);
}

TEST(PackJournalText, ALineCutShortIsNoRecordAndBadLinesAreCounted) {
  const PackRecord whole{Kind::Attach, "/n/a.OUT", "/n/b.PKT", {}, {}, 0};
  const std::string line = EncodePackRecord(whole);
  int refused = -1;
  // The second copy lacks only its line feed, yet it is dropped without being counted as refused.
  EXPECT_EQ(DecodePackJournal(line + line.substr(0, line.size() - 1), &refused), std::vector<PackRecord>{whole});
  EXPECT_EQ(refused, 0);
  // Six refusals: a number with a letter in it, a missing number, a missing field, an escape cut
  // short, an unknown kind and an empty line. The good line after them must still be read.
  const std::string bad = "A\t/n/a\t/n/b\t12x\nA\t/n/a\t/n/b\nB\t/n/a\t/n/b\t/n/c\nM\t/n/%4\t/n/b\nZ\t/n/a\t/n/b\n\n";
  EXPECT_EQ(DecodePackJournal(bad + line, &refused), std::vector<PackRecord>{whole});
  EXPECT_EQ(refused, 6);
}

class PackJournal : public OutboundTest {};

TEST_F(PackJournal, RecordsStackAndGoBackToTheirMark) {
  const PackRecord below{Kind::Bundle, "/n/a.OUT", "/n/b.MO0", "/n/EKPACK.TMP", "1.PKT", 0};
  const PackRecord above{Kind::Append, "/n/c.OUT", "/n/d.OUT", {}, {}, 60};
  int64_t first = -1;
  int64_t second = -1;
  ASSERT_TRUE(BeginPackRecord(run, below, first));
  ASSERT_TRUE(BeginPackRecord(run, above, second));
  EXPECT_EQ(first, 0);
  EXPECT_EQ(dir.readFile("EKPACK.JNL"), EncodePackRecord(below) + EncodePackRecord(above));
  EndPackRecord(run, second);
  EXPECT_EQ(dir.readFile("EKPACK.JNL"), EncodePackRecord(below));
  // Back at mark 0 nothing is left, and the file itself goes.
  EndPackRecord(run, first);
  EXPECT_FALSE(dir.exists("EKPACK.JNL"));
}

}  // namespace
}  // namespace ek
