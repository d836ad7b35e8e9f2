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
// so are the names in `passedOver` (case ignored). An entry with a fitting
// name that is a symbolic link, a directory, no ordinary file, or whose
// name has no DOS form is passed over for the run with one log line
// ("!Passing over '<dir>\<name>': <why>") and added to `passedOver`.
bool PickOldestFile(RunState& run, std::string_view pattern,
                    const std::vector<std::string_view>& extensions, size_t compareLength,
                    PickedFile& picked, std::vector<std::string>& passedOver);

// The names in a directory passed over for the rest of the run, and the
// way to add one (inbound files that can be neither tossed, deleted nor
// moved; names that are no fit inbound file).
std::vector<std::string> PassedOverIn(RunState& run, std::string_view directory);
void PassOver(RunState& run, std::string_view directory, std::string_view name);

// Tosses every packet (*.PKT) of the directory, oldest first, deleting it or
// moving it aside by its result. A packet that can be neither deleted nor
// moved is left where it is and not taken again by this call. 1 when at
// least one packet was processed, 0 otherwise.
int TossPacketDirectory(RunState& run, std::string_view directory);

// Renames directory\name to directory\BASE.nnn (the first free nnn from 000
// to 999). When no name is free or the rename is refused, the file stays
// where it is, with a log line, and false is returned (the caller passes it
// over for the run). True when the file was moved.
bool MoveBadBundle(RunState& run, std::string_view directory, std::string_view name,
                   std::string_view base);

}  // namespace ek
