// The texts of the run report: BEGIN record, counter lines, area lines and
// the END record, each built whole so that it is written with one write.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "run/run_totals.h"
#include "platform/host.h"

namespace ek {

constexpr size_t kBeginRecordSize = 84;
constexpr size_t kEndRecordSize = 167;

// The tail of the 31-dot leader after `used` characters (none past 31).
std::string_view DotTail(size_t used);

// "BEGIN mm-dd-yyyy hh:mm:ss  Disk=...b  Memory=...k/...k ---", cut to 80
// characters, then CR LF CR LF.
std::string BeginRecord(const LocalTime& time, uint64_t freeDiskBytes, uint64_t freeMemoryK,
                        bool scanning);

// One line for each counter that is not zero, numbers in column 45.
std::string CounterLines(const RunTotals& totals);

// The area line of the report; the tag is cut where the counts begin.
std::string EchoLine(std::string_view tag, bool passthrough, uint16_t tossed, uint16_t sent,
                     uint16_t dupes);

// What the report takes from an area's line of the areas file.
struct ReportAreaLine {
  std::string tag;  // upper case
  bool passthrough = false;
};

// Reads an area line: optional "#", directory, tag. False when it holds no tag.
bool ParseReportAreaLine(std::string_view line, ReportAreaLine& out);

// The totals line and the END record, cut to 163 bytes, then CR LF CR LF.
std::string EndRecord(const RunTotals& totals, const LocalTime& time, unsigned long seconds,
                      int exitCode);

}  // namespace ek
