// Finding the origin line of an echomail text.
#pragma once

#include <cstddef>
#include <string_view>

namespace ek {

// Position of the last " * Origin:" that starts a line (the character before
// it is CR or LF), or std::string_view::npos. The text ends at its first NUL
// or at the end of the view; an occurrence at position 0 is not found.
size_t FindOriginLine(std::string_view text);

// The same for a text known to hold no NUL: the whole view is searched.
size_t FindOriginLineInText(std::string_view text);

}  // namespace ek
