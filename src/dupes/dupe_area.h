// The current area's record of the duplicate database: selecting it and
// writing it back.
#pragma once

#include <string_view>

#include "dupes/dupe_database.h"
#include "log/log.h"

namespace ek {

// Makes the record of the area `tag` current: finds the record by area key
// and tag (letter case ignored), or starts a new empty record of `dupes`
// slots, or, with 2048 areas stored, one that will overlay record 2047
// ("Dupe file capacity exceeded. ..."). The record that was current stays
// in memory; one that falls out of memory is written when it was changed --
// false on a short write then. Nothing while the database is off.
bool SelectDupeRecord(DupeDatabase& db, Log& log, uint16_t dupes, std::string_view tag);
// The same with the tag's TagCrc16 known already and `foundSlot` the slot
// the area's record was found in before (any other value when not known),
// asked first; set to the slot where the record is found.
bool SelectDupeRecord(DupeDatabase& db, Log& log, uint16_t dupes, std::string_view tag, uint16_t areaKey,
                      uint16_t& foundSlot);

// Takes the keys stored since the record was selected into the database:
// a new record gets its slot (the header's record count grows and names the
// area), an overlaying one takes record 2047. Nothing is written here unless
// the cache is off (capacity 0); false on a short write then.
bool KeepDupeRecord(DupeDatabase& db);

// Writes every record that differs from the file, then the header when it
// changed. False on a short write.
bool FlushDupeDatabase(DupeDatabase& db);

}  // namespace ek
