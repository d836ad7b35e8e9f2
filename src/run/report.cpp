// The run report in the status log: BEGIN record, area reports, END record.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "run/report.h"
#include "run/report_records.h"

namespace ek {

namespace {

// Bounds the read of one line: a tag that starts beyond 510 bytes is not seen.
constexpr size_t kAreaLineLimit = 510;

// The area's line, read again from the areas file at its position; false
// when there is no areas file or the line cannot be read.
bool ReadAreaLine(RunState& run, uint32_t position, std::string& line) {
  File* file = run.areas.file.get();
  if (file == nullptr || !file->seek(position)) return false;
  char buffer[kAreaLineLimit];
  long got = file->read(buffer, sizeof buffer);
  if (got <= 0) return false;
  line.assign(buffer, static_cast<size_t>(got));
  // The read may run on into the lines that follow, hence the cut at the first LF; a CR before it
  // stays and is dropped by ParseReportAreaLine.
  size_t end = line.find('\n');
  if (end != std::string::npos) line.resize(end);
  return true;
}

// The area's line as the report reads it: from the areas file the first
// time, then as read then (the file does not change during the run).
bool KnownAreaLine(RunState& run, size_t index, ReportAreaLine& line) {
  std::vector<std::optional<ReportAreaLine>>& lines = run.reportLines;
  if (lines.size() < run.areas.table.size()) lines.resize(run.areas.table.size());
  std::optional<ReportAreaLine>& kept = lines[index];
  // Only a line that parsed is kept. After a failure the entry stays empty, and the next report
  // with mail in this area reads the file again.
  if (!kept) {
    std::string text;
    if (!ReadAreaLine(run, run.areas.table[index].position, text) || !ParseReportAreaLine(text, line)) {
      return false;
    }
    kept = line;
  }
  line = *kept;
  return true;
}

bool IsScanMode(const RunOptions& opt) { return opt.runMode == kModeScan || opt.runMode == kModeTossScan; }

}  // namespace

void ReportBegin(RunState& run) {
  if (!run.log.isOpen()) return;
  run.opt.reportTime = run.host.now();
  std::string record = BeginRecord(run.opt.reportTime, run.host.freeDiskSpace(),
                                   run.host.availableMemory() / 1024, IsScanMode(run.opt));
  run.log.file->writeAll(record);
}

// Each call reports the area counts gathered since the one before, adds them to the session totals
// that ReportEnd prints, and zeroes them. The totals grow even while the log is closed or an
// area's line is unknown.
void ReportAreas(RunState& run) {
  run.opt.reportTime = run.host.now();
  RunTotals& totals = run.totals;
  if (run.log.isOpen()) {
    std::string lines = CounterLines(totals);
    if (!lines.empty()) run.log.file->writeAll(lines);
  }
  if (totals.netmail != 0 || totals.notAddressedToUs != 0) totals.netmailSeen = true;
  totals.clearCounters();

  std::unique_ptr<File> tossLog;
  bool tossLogTried = false;
  for (size_t index = 0; index < run.areas.table.size(); ++index) {
    AreaEntry& area = run.areas.table[index];
    if (area.tossed == 0 && area.dupes == 0 && area.sent == 0) continue;
    ReportAreaLine line;
    bool known = KnownAreaLine(run, index, line);
    // The mark counts only in a toss and scan run; in other modes a '#' area is shown without it
    // and goes into the toss log.
    bool passthrough = known && line.passthrough && run.opt.runMode == kModeTossScan;
    if (known && run.log.isOpen()) {
      run.log.file->writeAll(EchoLine(line.tag, passthrough, area.tossed, area.sent, area.dupes));
    }
    totals.mail = static_cast<uint16_t>(totals.mail + area.tossed);
    totals.dupes = static_cast<uint16_t>(totals.dupes + area.dupes);
    totals.sent = static_cast<uint16_t>(totals.sent + area.sent);
    // The flag is set before the open, so an area is not offered again even when no toss log is
    // configured or the open fails.
    if (known && area.tossed != 0 && !area.listedInTossLog && !passthrough) {
      area.listedInTossLog = true;
      // Opened at the first area that needs it and tried once per report.
      if (run.cfg.echoTossLog && !tossLogTried) {
        tossLogTried = true;
        tossLog = run.host.open(run.cfg.spelling.echoTossLog.value_or(*run.cfg.echoTossLog),
                                OpenMode::Append);
      }
      if (tossLog) tossLog->writeAll(line.tag + "\r\n");
    }
    area.tossed = area.dupes = area.sent = 0;
  }
  if (tossLog) tossLog->close();
  if (run.log.isOpen()) run.log.file->flush();
}

// The last ReportAreas must come first: area counts it has not added yet are missing from the
// totals.
void ReportEnd(RunState& run) {
  if (!run.log.isOpen()) return;
  run.opt.reportTime = run.host.now();
  run.log.file->writeAll(EndRecord(run.totals, run.opt.reportTime, RunSeconds(run), run.totals.exitCode));
  run.log.file->close();
  run.log.file.reset();
}

unsigned long RunSeconds(RunState& run) {
  int64_t seconds = run.host.secondsSince1970() - run.opt.startSeconds;
  return seconds > 0 ? static_cast<unsigned long>(seconds) : 0;
}

}  // namespace ek
