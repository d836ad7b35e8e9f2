/*
 * Checks the text a run leaves in its status log and toss log, down to the column. The first tests
 * call the record builders and the area line parser directly with fixed values. The fixture tests
 * then run the reports over a RunState with a real areas file and a host whose clock, disk and
 * memory figures are set, and build the expected status log with those same builders. The layout
 * of the status log is therefore pinned by the first group, while the second checks which lines
 * are written and what becomes of the counts.
 */
#include "run/report.h"
#include "run/report_records.h"

#include <gtest/gtest.h>

#include "run/run_end.h"
#include "run/run_state.h"
#include "support/fault_host.h"
#include "support/scratch_dir.h"

namespace ek {
namespace {

LocalTime At(int year, int month, int day, int hour, int minute, int second) {
  LocalTime t;
  t.year = year;
  t.month = month;
  t.day = day;
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  return t;
}

std::string Dashes(size_t n) { return std::string(n, '-'); }

TEST(BeginRecord, LayoutCutTo80CharactersAndTwoLineEnds) {
  std::string head = "BEGIN 03-07-2024 09:05:01  Disk=12345b  Memory=640k/672k ";
  // The head is 57 characters long, so 23 dashes fill it up to 80. Scanning adds 32 to the second
  // memory figure, 640k becoming 672k; without it both figures are the same.
  EXPECT_EQ(BeginRecord(At(2024, 3, 7, 9, 5, 1), 12345, 640, true), head + Dashes(80 - head.size()) + "\r\n\r\n");
  std::string notScanning = BeginRecord(At(2024, 3, 7, 9, 5, 1), 12345, 640, false);
  EXPECT_EQ(notScanning.substr(0, 57), "BEGIN 03-07-2024 09:05:01  Disk=12345b  Memory=640k/640k ");
}

TEST(BeginRecord, AlwaysEightyFourBytes) {
  struct Figures {
    uint64_t disk, memoryK;
  };
  // The last case overruns the line: a 20-digit disk figure and a 17-digit memory figure with its
  // "k" already end at character 80, so the second memory figure is cut off.
  const Figures cases[] = {{0, 0}, {1, 1}, {85342941184ull, 23898576}, {UINT64_MAX, UINT64_MAX / 1024}};
  for (const Figures& f : cases) {
    for (bool scanning : {false, true}) {
      std::string record = BeginRecord(At(1999, 12, 31, 23, 59, 59), f.disk, f.memoryK, scanning);
      EXPECT_EQ(record.size(), kBeginRecordSize) << f.disk;
      EXPECT_EQ(record.substr(80), "\r\n\r\n");
    }
  }
}

TEST(CounterLines, OneLinePerNonZeroCounterInReportOrderNumberInColumn45) {
  struct Counter {
    uint16_t RunTotals::*member;
    std::string label;
  };
  // The order of this table is the order expected in the report, as expectedAll is put together
  // along it.
  const Counter counters[] = {
      {&RunTotals::grunged, "    # Grunged "},
      {&RunTotals::areaNotFound, "    # Unknown areas "},
      {&RunTotals::security, "    # Security "},
      {&RunTotals::noOrigin, "    # No Origin "},
      {&RunTotals::notAddressedToUs, "    # Not addressed to us "},
      {&RunTotals::emptyNetmail, "    # Empty netmail messages "},
      {&RunTotals::netmail, "    # Netmail "},
      {&RunTotals::packSent, "    % PACK: Sent "},
      {&RunTotals::packForwarded, "    % PACK: Forwarded "},
      {&RunTotals::packNotForwarded, "    % PACK: Not forwarded "},
      {&RunTotals::routeThru, "    # RouteThru "},
  };
  RunTotals all;
  std::string expectedAll;
  for (const Counter& c : counters) {
    RunTotals one;
    one.*c.member = 7;
    // Dots fill the label up to 43 characters and a space follows, so the number starts in column
    // 45. It is padded to four digits, and 12345 simply takes a fifth.
    std::string expected = c.label + std::string(43 - c.label.size(), '.') + " 0007\r\n";
    EXPECT_EQ(CounterLines(one), expected);
    all.*c.member = 12345;
    expectedAll += c.label + std::string(43 - c.label.size(), '.') + " 12345\r\n";
  }
  EXPECT_EQ(CounterLines(all), expectedAll);
  EXPECT_EQ(CounterLines(RunTotals{}), "");
}

TEST(EchoLine, CountsFromColumn44DupesFromColumn64) {
  // The arguments after the passthrough flag are tossed, sent and dupes. A dupes count of zero
  // leaves its part out, and a passthrough area gets " #" after its tag.
  EXPECT_EQ(EchoLine("NET_DEV", false, 12, 3, 0),
            "    + ECHO: NET_DEV ....................... 0012  (Sent=000003)\r\n");
  EXPECT_EQ(EchoLine("PASS", true, 1, 0, 5),
            "    + ECHO: PASS # ........................ 0001  (Sent=000000)  (Dupes=0005)\r\n");
  // The 12 characters before the tag leave room for 31 of its own, so a longer tag is cut and the
  // counts keep their column.
  std::string line = EchoLine("A_VERY_LONG_AREA_TAG_THAT_RUNS_PAST_THE_COUNTS", false, 65535, 65535, 0);
  EXPECT_EQ(line.substr(0, 43), "    + ECHO: A_VERY_LONG_AREA_TAG_THAT_RUNS_");
  EXPECT_EQ(line.substr(43), " 65535  (Sent=065535)\r\n");
}

// A leading "#" marks a passthrough area, blanks and tabs separate the words, ";" or "%" ends the
// tag even without a blank before it, and the tag comes out in upper case.
TEST(ParseReportAreaLine, TagIsTheWordAfterTheDirectory) {
  struct Case {
    std::string line;
    bool found;
    std::string tag;
    bool passthrough;
  };
  const Case cases[] = {
      {"C:\\Echo\\Net NET_DEV 2:250/20 2:250/30\r\n", true, "NET_DEV", false},
      {"\t c:\\echo\\sys\tsysops\r", true, "SYSOPS", false},
      {"#C:\\Pass PASS 1:2/3", true, "PASS", true},
      {"  # C:\\Pass pass ; comment", true, "PASS", true},
      {"C:\\Dir TAG;comment", true, "TAG", false},
      {"C:\\Dir TAG%comment", true, "TAG", false},
      {"C:\\OnlyADirectory", false, "", false},
      {"", false, "", false},
  };
  for (const Case& c : cases) {
    ReportAreaLine out;
    EXPECT_EQ(ParseReportAreaLine(c.line, out), c.found) << c.line;
    if (!c.found) continue;
    EXPECT_EQ(out.tag, c.tag) << c.line;
    EXPECT_EQ(out.passthrough, c.passthrough) << c.line;
  }
}

TEST(EndRecord, TotalsLineAndEndLineCutTo163BytesThenTwoLineEnds) {
  RunTotals totals;
  totals.mail = 12;
  totals.sent = 3;
  totals.dupes = 4;
  std::string totalsLine = "  * Totals for session ............. (EMail=0012) (Sent=000003)  (Dupes=0004)";
  ASSERT_EQ(totalsLine.size(), 77u);
  std::string endHead = "END 03-07-2024 09:05:01 (42 sec), Exit (1) ";
  // The parts before the last line ends add up to 163 bytes: 2 + 77 + 4 + 80.
  std::string expected = "\r\n" + totalsLine + "\r\n\r\n" + endHead + Dashes(80 - endHead.size()) + "\r\n\r\n";
  EXPECT_EQ(EndRecord(totals, At(2024, 3, 7, 9, 5, 1), 42, 1), expected);

  // Without dupes their 14 characters become blanks, so the totals line stays 77 long and the END
  // line starts at the same place.
  std::string noDupes = EndRecord(RunTotals{}, At(2024, 3, 7, 9, 5, 1), 0, 0);
  EXPECT_EQ(noDupes.substr(2, 77),
            "  * Totals for session ............. (EMail=0000) (Sent=000000)              ");
}

TEST(EndRecord, AlwaysOneHundredSixtySevenBytes) {
  RunTotals big;
  big.mail = big.sent = big.dupes = 65535;
  // Five-digit counts and a ten-digit time need more room than the example above; the record keeps
  // its size because the cut falls on the closing dashes.
  for (const RunTotals& totals : {RunTotals{}, big}) {
    for (unsigned long seconds : {0ul, 59ul, 4294967295ul}) {
      for (int code : {0, 2, 7}) {
        std::string record = EndRecord(totals, At(2024, 12, 31, 23, 59, 59), seconds, code);
        EXPECT_EQ(record.size(), kEndRecordSize);
        EXPECT_EQ(record.substr(163), "\r\n\r\n");
      }
    }
  }
}

// A node directory with an areas file and a status log, for the reports.
class ReportFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    host.setNow(At(2024, 3, 7, 9, 5, 1));
    host.setFreeDiskSpace(1000);
    host.setAvailableMemory(640 * 1024);
    std::string areas =
        "Origin text ! Sysop\r\n"
        "C:\\Echo\\Net NET_DEV 2:250/20 2:250/30\r\n"
        "C:\\Echo\\Sys sysops 2:250/20\r\n"
        "#C:\\Echo\\Pass PASS_THRU 2:250/20\r\n"
        "C:\\Echo\\Local LOCAL\r\n";
    dir.writeFile("Areas.Bbs", areas);
    for (const char* tag : {"NET_DEV", "sysops", "PASS_THRU", "LOCAL"}) {
      size_t at = areas.find(tag);
      // An entry's position is the byte offset where its line starts in the areas file, which is
      // how the report gets back to the tag. NET_DEV follows a first line of 21 bytes, so its
      // position is 21.
      size_t lineStart = areas.rfind('\n', at) + 1;
      AreaEntry entry;
      entry.position = static_cast<uint32_t>(lineStart);
      run.areas.table.push_back(entry);
    }
    run.areas.file = host.open(dir.path("Areas.Bbs"), OpenMode::Read);
    ASSERT_TRUE(run.areas.file);
    ASSERT_TRUE(OpenStatusLog(run.log, dir.path("Ek.Log")));
    run.cfg.echoTossLog = dir.path("Toss.Log");
  }

  // Takes dupes before sent, the other way round from EchoLine. The area numbers follow the order
  // in SetUp: 0 NET_DEV, 1 sysops, 2 PASS_THRU, 3 LOCAL.
  void Count(size_t area, uint16_t tossed, uint16_t dupes, uint16_t sent) {
    run.areas.table[area].tossed = tossed;
    run.areas.table[area].dupes = dupes;
    run.areas.table[area].sent = sent;
  }

  // Flushes first so that the file on disk is complete; it needs the log still open, as it goes
  // through run.log.file.
  std::string Log() {
    run.log.file->flush();
    return dir.readFile("Ek.Log");
  }

  ScratchDir dir;
  FaultHost host;
  // Built from host, so it must stay declared below it: members are destroyed in reverse, and the
  // run's open files go before the host and the directory.
  RunState run{host};
};

TEST_F(ReportFixture, AreaReportWritesCountersAreaLinesTotalsAndTossLogOnce) {
  run.opt.runMode = kModeTossScan;
  run.totals.netmail = 2;
  run.totals.security = 1;
  Count(0, 3, 2, 0);
  Count(1, 1, 0, 4);
  Count(2, 5, 0, 0);
  ReportAreas(run);

  EXPECT_EQ(Log(), CounterLines([] {
              RunTotals t;
              t.netmail = 2;
              t.security = 1;
              return t;
            }()) + EchoLine("NET_DEV", false, 3, 0, 2) +
                       EchoLine("SYSOPS", false, 1, 4, 0) + EchoLine("PASS_THRU", true, 5, 0, 0));
  // 3 + 1 + 5 tossed. LOCAL has no counts and gets no line.
  EXPECT_EQ(run.totals.mail, 9);
  EXPECT_EQ(run.totals.dupes, 2);
  EXPECT_EQ(run.totals.sent, 4);
  EXPECT_TRUE(run.totals.netmailSeen);
  EXPECT_EQ(run.totals.netmail, 0);
  EXPECT_EQ(run.totals.security, 0);
  for (const AreaEntry& area : run.areas.table) {
    EXPECT_EQ(area.tossed + area.dupes + area.sent, 0);
  }
  // A passthrough area of a toss-and-scan run is not listed.
  EXPECT_EQ(dir.readFile("Toss.Log"), "NET_DEV\r\nSYSOPS\r\n");

  // The counts were cleared by the first report, so the second adds just this one message, and a
  // tag already in the toss log is not written there again.
  Count(0, 1, 0, 0);
  ReportAreas(run);
  EXPECT_EQ(run.totals.mail, 10);
  EXPECT_EQ(dir.readFile("Toss.Log"), "NET_DEV\r\nSYSOPS\r\n");
  EXPECT_NE(Log().find(EchoLine("NET_DEV", false, 1, 0, 0)), std::string::npos);
}

TEST_F(ReportFixture, PassthroughCountsAsSuchOnlyInTossAndScanRuns) {
  // In a toss run the "#" of the areas file has no effect: the line carries no mark and the tag
  // goes into the toss log.
  run.opt.runMode = kModeToss;
  Count(2, 5, 0, 0);
  ReportAreas(run);
  EXPECT_EQ(Log(), EchoLine("PASS_THRU", false, 5, 0, 0));
  EXPECT_EQ(dir.readFile("Toss.Log"), "PASS_THRU\r\n");
}

TEST_F(ReportFixture, NoAreasFileOrNoLogStillSumsTheTotals) {
  run.areas.file.reset();
  Count(0, 3, 1, 2);
  ReportAreas(run);
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(run.totals.mail, 3);
  EXPECT_EQ(run.totals.dupes, 1);
  EXPECT_EQ(run.totals.sent, 2);

  run.areas.file = host.open(dir.path("Areas.Bbs"), OpenMode::Read);
  run.log.file.reset();
  Count(1, 2, 0, 0);
  ReportAreas(run);
  // Read straight from the disk, because Log() would go through the file object just released.
  EXPECT_EQ(dir.readFile("Ek.Log"), "");
  EXPECT_EQ(run.totals.mail, 5);
  // NET_DEV is missing here since its tag could not be read without the areas file; SYSOPS is
  // listed although there was no status log.
  EXPECT_EQ(dir.readFile("Toss.Log"), "SYSOPS\r\n");
}

TEST_F(ReportFixture, TossLogThatCannotBeOpenedDropsItsLines) {
  run.cfg.echoTossLog = dir.path("missing/dir/Toss.Log");
  Count(0, 1, 0, 0);
  ReportAreas(run);
  EXPECT_EQ(run.totals.mail, 1);
  EXPECT_NE(Log().find("NET_DEV"), std::string::npos);
}

TEST_F(ReportFixture, BeginAndEndRecordsBracketTheRunAndEndClosesTheLog) {
  run.opt.runMode = kModeScan;
  // The host's clock is set, so starting 42 seconds before it gives exactly "(42 sec)" in the end
  // record.
  run.opt.startSeconds = host.secondsSince1970() - 42;
  ReportBegin(run);
  run.totals.mail = 12;
  run.totals.sent = 3;
  run.totals.dupes = 4;
  run.totals.exitCode = 1;
  ReportEnd(run);
  EXPECT_FALSE(run.log.isOpen());
  // The expected end record is built from run.totals after the report, so ReportEnd must leave the
  // totals as they were.
  EXPECT_EQ(dir.readFile("Ek.Log"),
            BeginRecord(At(2024, 3, 7, 9, 5, 1), 1000, 640, true) + EndRecord(run.totals, At(2024, 3, 7, 9, 5, 1), 42, 1));
  // Without a log both records are left out.
  ReportBegin(run);
  ReportEnd(run);
  EXPECT_EQ(dir.readFile("Ek.Log").size(), kBeginRecordSize + kEndRecordSize);
}

}  // namespace
}  // namespace ek
