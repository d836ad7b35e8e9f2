// The duplicate database: per echomail area, a ring of the keys of the most
// recent messages seen there, kept in one file (dupe_history_file). Only the
// header and the record of the current area are in memory; the record is
// written back when the area is saved, not once per message.
//
// Every operation does nothing (and CheckAndAddDupe answers New) while the
// database is off: dupe_history_file beginning with "NUL", or not opened.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dupes/dupe_file_format.h"
#include "dupes/message_key.h"
#include "log/log.h"
#include "config/config.h"
#include "platform/host.h"

namespace ek {

struct DupeDatabase {
  std::unique_ptr<File> file;  // none: database off
  std::string fileName;
  DupeFileHeader header;
  DupeRecord record;              // of the current area
  std::vector<uint8_t> buffer;    // one record's bytes, for reads and writes
  uint16_t areaKey = 0;           // TagCrc16 of the current area's tag
  uint16_t slot = 0;              // index of the current record in the file
  bool newRecord = false;         // the current record is not yet in the file
  bool overlay = false;           // the current record takes over record 2047
  bool storedSinceSelect = false; // a key was stored since the last write
  bool selected = false;          // false: saved (the initial state)
  // How many slots of the current record hold each message CRC, so that a
  // new message needs no walk over the ring. Rebuilt after each select.
  std::vector<uint16_t> crcCount;
  bool crcCountValid = false;
};

enum class DupeOpenResult {
  kOpened,    // open, or off as configured
  kFatal,     // cannot be opened or wrong version: already on the console or
              // in the log; the run ends with code 2
  kDiskFull,  // a fresh header could not be written
};

// Opens or creates cfg.dupeHistoryFile at program start. A name beginning
// with "NUL" (any case) leaves the database off. Cannot be opened: console
// "Error opening <name>". Shorter than a header: a fresh header for
// cfg.dupes slots is written. Another version (or a header no version-99
// file can have): "!Wrong duplicate file version.".
DupeOpenResult OpenDupeDatabase(Host& host, Log& log, const Config& cfg, DupeDatabase& db);

}  // namespace ek
