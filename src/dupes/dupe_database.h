// The duplicate database: per echomail area, a ring of the keys of the most
// recent messages seen there, kept in one file (dupe_history_file). The
// header, the record of the current area and the records of recently active
// areas are in memory; a changed record reaches the file when the database
// is flushed (at the end of each packet and folder, of the run, and on the
// stops) or when it leaves the memory, never once per message or per area
// switch. The file then holds the bytes that writing each record back at
// every area switch would have given.
//
// Every operation does nothing (and CheckAndAddDupe answers New) while the
// database is off: dupe_history_file beginning with "NUL", or not opened.
#pragma once

#include <cstdint>
#include <functional>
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

// The records in memory, by slot: the current one (unless it is new) and
// those of recently active areas, the least recently used of these first
// out.
struct DupeRecordCache {
  static constexpr uint16_t kNone = 0xFFFF;
  struct Entry {
    DupeRecord record;
    bool held = false;   // the record is in memory
    bool dirty = false;  // differs from the file
  };
  // Neighbours in the order of use of a held record that is not the
  // current one; apart from the records, so that a switch of areas touches
  // little memory.
  struct Link {
    uint16_t newer = kNone;
    uint16_t older = kNone;
  };
  std::vector<Entry> bySlot;  // grown to the highest slot held
  std::vector<Link> links;    // by slot, as many as bySlot
  uint16_t newest = kNone;
  uint16_t oldest = kNone;
  size_t held = 0;      // records in memory besides the current one
  size_t capacity = 0;  // records; 0: every kept change is written at once
};

// Memory for the records of areas not current, with their key indexes: a
// few hundred areas at the default 2000 keys, fewer with larger records,
// never below 16.
constexpr size_t kDupeCacheBytes = 4 * 1024 * 1024;
constexpr size_t kMinCachedDupeRecords = 16;

struct DupeDatabase {
  std::unique_ptr<File> file;  // none: database off
  std::string fileName;
  DupeFileHeader header;
  // The record of the current area is cache.bySlot[slot].record once it
  // has a slot in the file, else (new, or to overlay record 2047) `fresh`.
  DupeRecord& current() { return currentHeld ? cache.bySlot[slot].record : fresh; }
  const DupeRecord& current() const { return currentHeld ? cache.bySlot[slot].record : fresh; }
  DupeRecord fresh;
  bool currentHeld = false;
  std::vector<uint8_t> buffer;    // one record's bytes, for reads and writes
  size_t bufferSlot = kDupeMaxAreas;  // the record `buffer` holds as read, if any
  uint16_t areaKey = 0;           // TagCrc16 of the current area's tag
  uint16_t slot = 0;              // index of the current record in the file
  bool newRecord = false;         // the current record is not yet in the file
  bool overlay = false;           // the current record takes over record 2047
  bool storedSinceSelect = false; // a key was stored since the last keep
  bool selected = false;          // false: saved (the initial state)
  bool hasCurrent = false;        // a record was selected since opening
  bool headerDirty = false;       // the header differs from the file
  DupeRecordCache cache;
  // The key stored last, until its message is stored too: taken back when
  // that message cannot be written whole (see TakeBackPendingDupe).
  bool pending = false;
  uint16_t pendingSlot = 0;
  DupeKey pendingReplaced;     // what the slot held before
  uint16_t pendingNextSlot = 0;
  bool pendingStoredSinceSelect = false;
  // Called before anything is written to the file; a write does not happen
  // when it answers false (the caller then stops as on a short write). The
  // toss journal puts the keys since its last checkpoint on record here.
  std::function<bool()> beforeWrite;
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
