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

// The oldest ordinary file matching the pattern whose extension begins with
// one of the listed strings over `compareLength` characters (case ignored).
bool PickOldestFile(RunState& run, std::string_view pattern,
                    const std::vector<std::string_view>& extensions, size_t compareLength,
                    PickedFile& picked);

// Tosses every packet of the directory, oldest first. 1 when at least one
// packet was processed, 0 otherwise.
int TossPacketDirectory(RunState& run, std::string_view directory);

// Renames directory\name to directory\BASE.nnn (first free nnn), or deletes it.
void MoveBadBundle(RunState& run, std::string_view directory, std::string_view name,
                   std::string_view base);

}  // namespace ek
