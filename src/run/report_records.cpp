/*
 * Builds the fixed-layout texts of the status log report and takes the tag and passthrough mark
 * from an areas file line. Nothing here touches a file or keeps state; the report passes values in
 * and writes what comes back. Most records are overfilled with dots or dashes and then cut to a
 * set length, while counter lines get an exact dot count from their table row.
 */
#include "run/report_records.h"

#include "log/log.h"
#include "base/text_edit.h"

namespace ek {

namespace {

constexpr std::string_view kLeader = "...............................";  // 31 dots
constexpr const char* kFiller = "----------------------------------------------------------";  // 58

// A row's text up to the blank before %s and its dots must add up to 43: "    # Grunged " is 14
// long and takes 29 dots, so after one more blank the number starts in column 45.
struct CounterLine {
  uint16_t RunTotals::*counter;
  const char* format;
  size_t dots;
};

// In report order; the dots put every number in column 45.
constexpr CounterLine kCounterLines[] = {
    {&RunTotals::grunged, "    # Grunged %s %04u\r\n", 29},
    {&RunTotals::areaNotFound, "    # Unknown areas %s %04u\r\n", 23},
    {&RunTotals::security, "    # Security %s %04u\r\n", 28},
    {&RunTotals::noOrigin, "    # No Origin %s %04u\r\n", 27},
    {&RunTotals::notAddressedToUs, "    # Not addressed to us %s %04u\r\n", 17},
    {&RunTotals::emptyNetmail, "    # Empty netmail messages %s %04u\r\n", 14},
    {&RunTotals::netmail, "    # Netmail %s %04u\r\n", 29},
    {&RunTotals::packSent, "    %% PACK: Sent %s %04u\r\n", 26},
    {&RunTotals::packForwarded, "    %% PACK: Forwarded %s %04u\r\n", 21},
    {&RunTotals::packNotForwarded, "    %% PACK: Not forwarded %s %04u\r\n", 17},
    {&RunTotals::routeThru, "    # RouteThru %s %04u\r\n", 27},
};

constexpr size_t kEchoCountsColumn = 43;  // 0-based: column 44
constexpr size_t kTotalsColumn = 38;      // 0-based: character 39 of the record

// The word starting at `pos` (after blanks), and the position behind it.
std::string_view NextWord(std::string_view text, size_t& pos) {
  while (pos < text.size() && IsWhite(text[pos])) ++pos;
  size_t start = pos;
  while (pos < text.size() && !IsWhite(text[pos])) ++pos;
  return text.substr(start, pos - start);
}

}  // namespace

std::string_view DotTail(size_t used) { return used >= kLeader.size() ? std::string_view() : kLeader.substr(used); }

std::string BeginRecord(const LocalTime& t, uint64_t freeDiskBytes, uint64_t freeMemoryK, bool scanning) {
  unsigned long memory = static_cast<unsigned long>(freeMemoryK);
  std::string text = Format("BEGIN %02d-%02d-%04d %02d:%02d:%02d  Disk=%lub  Memory=%luk/%luk %s", t.month,
                            t.day, t.year, t.hour, t.minute, t.second,
                            static_cast<unsigned long>(freeDiskBytes), memory,
                            scanning ? memory + 32 : memory, kFiller);
  // The text before the filler has at least 49 characters, so with the 58 dashes it passes 80 and
  // the resize only cuts.
  text.resize(kBeginRecordSize - 4);
  text += "\r\n\r\n";
  return text;
}

std::string CounterLines(const RunTotals& totals) {
  std::string lines;
  for (const CounterLine& line : kCounterLines) {
    unsigned value = totals.*line.counter;
    if (value == 0) continue;
    std::string dots(DotTail(kLeader.size() - line.dots));
    lines += Format(line.format, dots.c_str(), value);
  }
  return lines;
}

std::string EchoLine(std::string_view tag, bool passthrough, uint16_t tossed, uint16_t sent, uint16_t dupes) {
  std::string line = "    + ECHO: ";
  line += tag;
  if (passthrough) line += " #";
  line += ' ';
  line += kLeader;
  // The prefix takes 12 characters, which leaves 31 for the tag, mark and dots: a 5 letter tag
  // without mark keeps 25 dots, a tag over 31 is cut.
  line.resize(kEchoCountsColumn, '.');
  line += Format(" %04d  (Sent=%06d)", tossed, sent);
  if (dupes != 0) line += Format("  (Dupes=%04d)", dupes);
  line += "\r\n";
  return line;
}

bool ParseReportAreaLine(std::string_view line, ReportAreaLine& out) {
  // A ';' or '%' ends the line wherever it stands. From "#C:\A chat ;x" come the passthrough mark
  // and the tag CHAT.
  size_t cut = line.find_first_of(";%\r\n");
  if (cut != std::string_view::npos) line = line.substr(0, cut);
  size_t pos = 0;
  while (pos < line.size() && IsWhite(line[pos])) ++pos;
  out.passthrough = pos < line.size() && line[pos] == '#';
  if (out.passthrough) ++pos;
  NextWord(line, pos);  // the directory
  std::string_view tag = NextWord(line, pos);
  out.tag = ToUpper(tag);
  return !tag.empty();
}

std::string EndRecord(const RunTotals& totals, const LocalTime& t, unsigned long seconds, int exitCode) {
  // With no dupes, blanks as wide as a four digit count keep the END text at the same offset.
  std::string dupes = totals.dupes != 0 ? Format("  (Dupes=%04u)", static_cast<unsigned>(totals.dupes))
                                        : std::string(14, ' ');
  std::string record = "\r\n  * Totals for session ";
  record += kLeader;
  record.resize(kTotalsColumn);
  record += Format(" (EMail=%04u) (Sent=%06u)%s", static_cast<unsigned>(totals.mail),
                   static_cast<unsigned>(totals.sent), dupes.c_str());
  record += Format("\r\n\r\nEND %02d-%02d-%04d %02d:%02d:%02d (%lu sec), Exit (%d) %s", t.month, t.day, t.year,
                   t.hour, t.minute, t.second, seconds, exitCode, kFiller);
  // While the counts fit their widths, the totals and line ends take 83 bytes, leaving 80 for the
  // END line.
  record.resize(kEndRecordSize - 4);
  record += "\r\n\r\n";
  return record;
}

}  // namespace ek
