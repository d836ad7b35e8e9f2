/*
 * Helpers for the text control files in an outbound directory: opening one, finding out whether it
 * needs a line break before more is added, and collecting its lines for comparison. FlowLineKey
 * gives the form in which lines are compared, so a line looked up in the set from HeldFlowLines
 * must go through it first.
 */
#include "outbound/outbound_file.h"

#include "base/ascii.h"

namespace ek {

std::unique_ptr<File> OpenOutboundFile(Host& host, const std::string& directory, const std::string& path,
                                       OpenMode mode) {
  std::unique_ptr<File> file = host.open(path, mode);
  // If the directory exists, the failure has another cause and no second try is made.
  if (file || host.isDirectory(directory) || !host.makeDirectory(directory)) return file;
  return host.open(path, mode);
}

std::string LineBreakToAppend(Host& host, const std::string& path) {
  const int64_t length = host.fileSize(path);
  if (length <= 0) return "";
  std::unique_ptr<File> file = host.open(path, OpenMode::Read);
  char last = '\n';
  // A file that cannot be opened or read gets no line break.
  if (file && file->seek(length - 1) && file->read(&last, 1) == 1 && last != '\n') return "\n";
  return "";
}

std::string FlowLineKey(std::string_view line) {
  size_t end = line.size();
  while (end > 0 && (line[end - 1] == '\n' || line[end - 1] == '\r' || line[end - 1] == 0x1A)) --end;
  return ToLower(line.substr(0, end));
}

std::set<std::string> HeldFlowLines(Host& host, const std::string& path) {
  std::set<std::string> held;
  std::unique_ptr<File> file = host.open(path, OpenMode::Read);
  if (!file) return held;
  std::string text;
  char buffer[4096];
  for (long got; (got = file->read(buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(got));
  size_t start = 0;
  while (start < text.size()) {
    // Ctrl-Z separates lines as a line feed does, so text added after one still counts as its own
    // line.
    size_t end = text.find_first_of("\n\x1A", start);
    if (end == std::string::npos) end = text.size();
    std::string key = FlowLineKey(std::string_view(text).substr(start, end - start));
    if (!key.empty()) held.insert(std::move(key));
    start = end + 1;
  }
  return held;
}

}  // namespace ek
