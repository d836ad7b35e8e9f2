// Message directories: numbering and listing of *.MSG files.
#pragma once

#include <cstdint>
#include <string_view>

namespace ek {

struct RunState;

// One more than the highest message number in the directory (1 when empty);
// zero-length digit-named files are deleted on the way.
uint16_t NextMessageNumber(RunState& run, std::string_view directory);

}  // namespace ek
