// Argument vectors of programs started directly, without the command
// interpreter (the archivers under `swap` 0).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ek {

class Host;

// The first element: the program's host path when its name has a drive or
// directory part, else the bare name, which the host looks up along PATH.
std::string ProgramArgument(Host& host, std::string_view program);

// The blank-separated words of a command line, at most `limit` of them.
std::vector<std::string> CommandWords(std::string_view text, size_t limit);

}  // namespace ek
