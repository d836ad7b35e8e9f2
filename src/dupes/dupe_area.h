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
// ("Dupe file capacity exceeded. ..."). Nothing while the database is off.
void SelectDupeRecord(DupeDatabase& db, Log& log, uint16_t dupes, std::string_view tag);

// Writes the current record back when a key was stored since it was
// selected (a new record also grows the record count and rewrites the
// header). False on a short write.
bool WriteDupeRecord(DupeDatabase& db);

}  // namespace ek
