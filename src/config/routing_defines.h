// Text macros of the routing configuration file.
#pragma once

#include <string>
#include <vector>

namespace ek {

struct RoutingDefine {
  std::string name;
  std::string value;
};

// The longest line a substitution may make.
constexpr size_t kDefineLineLimit = 509;

// Replaces every define name that stands as a word between blanks by its
// value, then every "(name)" by the value alone, defines in the order
// defined. A line ending in a line feed is rewritten in place; it comes back
// with a blank in front and still ending in a line feed. Substitution stops
// altogether before the line would grow past the limit, so a value that
// holds its own name cannot make it loop.
void SubstituteDefines(std::string& line, size_t limit, const std::vector<RoutingDefine>& defines);

}  // namespace ek
