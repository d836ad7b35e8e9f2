// A node directory mapped as drive C, a status log, a small `dupes` and
// helpers that build and read duplicate database files byte by byte.
#pragma once

#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "dupes/dupe_check.h"
#include "run/area_records.h"
#include "log/log.h"
#include "run/run_state.h"
#include "base/tag_crc.h"
#include "driver/load_files.h"
#include "dupes/dupe_database.h"
#include "support/fault_host.h"
#include "support/scratch_dir.h"

namespace ek {

// Shows the console on stderr when the process ends, for death tests.
class DupeTestHost : public FaultHost {
 public:
  [[noreturn]] void exitProcess(int code) override {
    std::cerr << console() << std::flush;
    FaultHost::exitProcess(code);
  }
};

inline DupeKey Key(uint16_t n) {
  return DupeKey{n, 0x1A41, static_cast<uint16_t>(0x6000 + n)};
}

inline std::string Le16(uint16_t v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

inline std::string KeyBytes(const DupeKey& k) { return Le16(k.crc) + Le16(k.date) + Le16(k.time); }

// A file header: version, record size, record count, then the area keys.
inline std::string HeaderBytes(uint16_t version, uint16_t recordSize,
                               const std::vector<std::string>& tags) {
  std::string out = Le16(version) + Le16(recordSize) + Le16(static_cast<uint16_t>(tags.size()));
  for (const std::string& tag : tags) out += Le16(TagCrc16(tag));
  out.resize(kDupeHeaderSize, '\0');
  return out;
}

// A record: tag, capacity, next slot, the keys, zeros up to the record size.
inline std::string RecordBytes(uint16_t recordSize, const std::string& tag, uint16_t capacity,
                               uint16_t next, const std::vector<DupeKey>& keys) {
  std::string out = tag;
  out.resize(kDupeTagSize, '\0');
  out += Le16(capacity) + Le16(next);
  for (const DupeKey& k : keys) out += KeyBytes(k);
  out.resize(recordSize, '\0');
  return out;
}

class DupeDatabaseTest : public ::testing::Test {
 protected:
  static constexpr uint16_t kRecordSize = 6 * 3 + 54;

  DupeDatabaseTest() {
    host.mapDrive('C', dir.path());
    run.cfg.dupeHistoryFile = "C:\\Rivazid.Dat";
    run.cfg.dupes = 3;
    run.opt.runMode = kModeToss;
    OpenStatusLog(run.log, "C:\\Ek.Log");
  }

  std::string fileBytes() const { return dir.readFile("Rivazid.Dat"); }
  void writeFile(const std::string& bytes) const { dir.writeFile("Rivazid.Dat", bytes); }
  std::string logText() const { return dir.readFile("Ek.Log"); }

  // Closes the database and opens it again, as the next run would.
  void reopen() {
    CloseDupeDatabase(run);
    LoadDupeDatabase(run);
  }

  // Selects the area, offers the keys, saves; the answers in order.
  std::vector<DupeAnswer> toss(const std::string& tag, const std::vector<DupeKey>& keys) {
    SelectDupeArea(run, tag);
    std::vector<DupeAnswer> answers;
    for (const DupeKey& k : keys) answers.push_back(CheckAndAddDupe(run.dupes, run.opt.runMode == kModeScan, k));
    SaveDupeArea(run);
    return answers;
  }

  ScratchDir dir;
  DupeTestHost host;
  RunState run{host};
};

constexpr DupeAnswer kNew = DupeAnswer::New;
constexpr DupeAnswer kDup = DupeAnswer::Duplicate;

}  // namespace ek
