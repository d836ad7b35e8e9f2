#include "dupes/dupe_database.h"

#include <array>

#include "driver/exit_run.h"
#include "log/log.h"
#include "run/run_state.h"
#include "msgbase/disk_full.h"

namespace ek {

namespace {

bool NamesNullDevice(std::string_view name) {
  if (name.size() < 3) return false;
  auto is = [](char c, char upper) { return c == upper || c == upper + ('a' - 'A'); };
  return is(name[0], 'N') && is(name[1], 'U') && is(name[2], 'L');
}

std::unique_ptr<File> OpenOrCreate(Host& host, const std::string& name) {
  std::unique_ptr<File> file = host.open(name, OpenMode::ReadWrite);
  if (!file && !host.exists(name)) file = host.open(name, OpenMode::CreateNew);
  return file;
}

[[noreturn]] void FailOpening(RunState& run, const std::string& name) {
  run.host.print(Format("Error opening %s\n", name.c_str()));
  ExitRun(run, 2);
}

}  // namespace

void OpenDupeDatabase(RunState& run) {
  DupeDatabase& db = run.dupes;
  const std::string& name = run.cfg.dupeHistoryFile;
  if (NamesNullDevice(name)) return;

  std::unique_ptr<File> file = OpenOrCreate(run.host, name);
  if (!file) FailOpening(run, name);

  std::array<uint8_t, kDupeHeaderSize> bytes{};
  long got = file->read(bytes.data(), bytes.size());
  if (got != static_cast<long>(bytes.size())) {
    int64_t length = file->size();
    if (got < 0 || length < 0 || length >= static_cast<int64_t>(kDupeHeaderSize)) {
      FailOpening(run, name);
    }
    DupeFileHeader fresh;
    fresh.recordSize = DupeRecordSizeFor(run.cfg.dupes);
    EncodeDupeHeader(fresh, bytes);
    if (!file->seek(0) || !file->writeAll(std::string_view(
                              reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
      DiskFullExit(run);
    }
  }

  DupeFileHeader header = DecodeDupeHeader(bytes);
  if (header.version != kDupeFileVersion || !IsPlausibleDupeHeader(header)) {
    LogMessage(run.log, "!Wrong duplicate file version.");
    ExitRun(run, 2);
  }

  db = DupeDatabase{};
  db.file = std::move(file);
  db.fileName = name;
  db.header = header;
  db.buffer.assign(header.recordSize, 0);
}

void CloseDupeDatabase(RunState& run) {
  DupeDatabase& db = run.dupes;
  if (!db.file) return;
  SaveDupeArea(run);
  db.file->close();
  db.file.reset();
}

}  // namespace ek
