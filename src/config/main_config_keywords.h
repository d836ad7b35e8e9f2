// The effect of each keyword of the main configuration file.
#pragma once

#include <string_view>

namespace ek {

struct ConfigContext;

struct MainConfigLine {
  int number = 0;               // line number in the file, from 1
  std::string_view fileName;    // as the run names the file
  std::string_view text;        // the line from its keyword on, lower case
  std::string_view arguments;   // what follows the keyword's own length
};

// Carries out one recognised keyword of the main configuration file
// (any of the words before hostroute).
void ApplyMainConfigKeyword(ConfigContext& ctx, int keyword, const MainConfigLine& line);

}  // namespace ek
