// The weekday abbreviations that begin ARCmail bundle extensions.
#pragma once

#include <array>
#include <string_view>

namespace ek {

// Indexed by weekday, 0 = Sunday.
inline constexpr std::array<std::string_view, 7> kArcmailDays{"SU", "MO", "TU", "WE",
                                                              "TH", "FR", "SA"};

}  // namespace ek
