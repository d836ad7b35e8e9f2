/*
 * Opens the duplicate database at program start, writing a fresh header into a file too short to
 * hold one. The header is decoded and checked before `db` is touched, so a failed open leaves `db`
 * as it was passed in. Area records are not read here.
 */
#include "base/ascii.h"
#include "dupes/dupe_database.h"

#include <algorithm>
#include <array>

#include "base/format.h"


namespace ek {

namespace {

bool NamesNullDevice(std::string_view name) { return StartsWithNoCase(name, "NUL"); }

// Creates only when the name does not exist, so a file that is there but cannot be opened counts
// as a failure.
std::unique_ptr<File> OpenOrCreate(Host& host, const std::string& name) {
  std::unique_ptr<File> file = host.open(name, OpenMode::ReadWrite);
  if (!file && !host.exists(name)) file = host.open(name, OpenMode::CreateNew);
  return file;
}

DupeOpenResult FailOpening(Host& host, const std::string& name) {
  host.print(Format("Error opening %s\n", name.c_str()));
  return DupeOpenResult::kFatal;
}

}  // namespace

DupeOpenResult OpenDupeDatabase(Host& host, Log& log, const Config& cfg, DupeDatabase& db) {
  const std::string& name = cfg.dupeHistoryFile;
  if (NamesNullDevice(name)) return DupeOpenResult::kOpened;

  // Made under the spelling the sysop wrote; the texts show `name`.
  std::unique_ptr<File> file = OpenOrCreate(host, cfg.spelling.dupeHistoryFile.value_or(name));
  if (!file) return FailOpening(host, name);

  std::array<uint8_t, kDupeHeaderSize> bytes{};
  long got = file->read(bytes.data(), bytes.size());
  if (got != static_cast<long>(bytes.size())) {
    int64_t length = file->size();
    // A read error, or a short read of a file long enough for a header, is fatal: a fresh header
    // would overwrite the one in use.
    if (got < 0 || length < 0 || length >= static_cast<int64_t>(kDupeHeaderSize)) {
      return FailOpening(host, name);
    }
    DupeFileHeader fresh;
    fresh.recordSize = DupeRecordSizeFor(cfg.dupes);
    EncodeDupeHeader(fresh, bytes);
    if (!file->seek(0) || !file->writeAll(std::string_view(
                              reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
      return DupeOpenResult::kDiskFull;
    }
  }

  DupeFileHeader header = DecodeDupeHeader(bytes);
  if (header.version != kDupeFileVersion || !IsPlausibleDupeHeader(header)) {
    LogMessage(log, "!Wrong duplicate file version.");
    return DupeOpenResult::kFatal;
  }

  // Clears all earlier state, `beforeWrite` included, so that hook has to be set after opening.
  db = DupeDatabase{};
  db.file = std::move(file);
  db.fileName = name;
  db.header = header;
  db.buffer.assign(header.recordSize, 0);
  // Cannot wrap below zero, as the header check requires at least 54 bytes. Record size 12054
  // gives 2000 slots and, with 6048 index bytes each, room for 231 records.
  const size_t slots = (header.recordSize - kDupeRecordFixedSize) / kDupeKeySize;
  db.cache.capacity =
      std::max(kMinCachedDupeRecords, kDupeCacheBytes / (header.recordSize + DupeKeyIndex::BytesFor(slots)));
  return DupeOpenResult::kOpened;
}

}  // namespace ek
