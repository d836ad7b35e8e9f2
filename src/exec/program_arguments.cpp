/*
 * Prepares the program name and the words of a command line for a start without an interpreter, so
 * quotes get no special treatment.
 */
#include "exec/program_arguments.h"

#include "platform/host.h"

namespace ek {

std::string ProgramArgument(Host& host, std::string_view program) {
  if (program.find_first_of("/\\:") != std::string_view::npos) return host.hostPath(program);
  return std::string(program);
}

// With limit 2, "a  b c" gives "a" and "b" and the rest is dropped.
std::vector<std::string> CommandWords(std::string_view text, size_t limit) {
  std::vector<std::string> words;
  while (words.size() < limit) {
    const size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    text.remove_prefix(start);
    const size_t end = text.find(' ');
    words.emplace_back(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end);
  }
  return words;
}

}  // namespace ek
