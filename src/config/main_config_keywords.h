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
  std::string_view written;     // the same arguments in the letter case written
};

// The configured paths in the form of the node's texts (base/path_text.h),
// once the whole file has been read and the node's form is known.
void FinishPathTexts(ConfigContext& ctx);

// Carries out one recognised keyword of the main configuration file
// (any of the words before hostroute).
void ApplyMainConfigKeyword(ConfigContext& ctx, int keyword, const MainConfigLine& line);

}  // namespace ek
