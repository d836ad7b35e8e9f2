// Finding inbound files oldest first, tossing a directory of packets, and
// moving broken files aside under numbered names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ek {

struct RunState;

struct PickedFile {
  std::string name;
  uint32_t size = 0;
};

// The oldest ordinary file matching the pattern whose extension (the text
// after the first ".") begins with one of the listed strings over
// `compareLength` characters (case ignored): lowest DOS date, then lowest
// time, the first found among ties. Files under 28 bytes, names without a
// "." and names with "-" in their first eight characters are left out, and
// so are the names in `passedOver` (case ignored).
bool PickOldestFile(RunState& run, std::string_view pattern,
                    const std::vector<std::string_view>& extensions, size_t compareLength,
                    PickedFile& picked, const std::vector<std::string>& passedOver = {});

// Tosses every packet (*.PKT) of the directory, oldest first, deleting it or
// moving it aside by its result. A packet that can be neither deleted nor
// moved is left where it is and not taken again by this call. 1 when at
// least one packet was processed, 0 otherwise.
int TossPacketDirectory(RunState& run, std::string_view directory);

// Renames directory\name to directory\BASE.nnn (the first free nnn from 000
// to 999); when that fails, deletes it. True when the file is gone from its
// place.
bool MoveBadBundle(RunState& run, std::string_view directory, std::string_view name,
                   std::string_view base);

}  // namespace ek
