/*
 * Formats status messages and sends them to the console, the log file or both. LogMessage and
 * LogSystemError share Emit, which decides by a leading "!" and by whether the log is open;
 * Progress goes to the console alone.
 */
#include "driver/log.h"

#include <cstdarg>
#include <cstdio>

#include "driver/run_state.h"

namespace ek {

namespace {

std::string_view CutAtLineEnd(std::string_view text) {
  size_t cut = text.find_first_of("\r\n");
  return cut == std::string_view::npos ? text : text.substr(0, cut);
}

void Emit(RunState& run, std::string_view text, std::string_view suffix) {
  // "!Error" shows as "Error" on the console, while the log line keeps the mark.
  if (!text.empty() && text.front() == '!') {
    std::string line(text.substr(1));
    line += suffix;
    line += '\n';
    run.host.print(line);
  }
  if (run.log.isOpen()) {
    std::string line(text);
    line += suffix;
    line += "\r\n";
    run.log.file->writeAll(line);  // errors writing the log are ignored
  }
}

}  // namespace

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // The measuring pass uses up its argument list, so it works on a copy and leaves `args` for the
  // real pass.
  va_list copy;
  va_copy(copy, args);
  int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out;
  if (length > 0) {
    // One extra byte takes the closing NUL and is cut off again. A failed or empty measurement
    // gives an empty string.
    out.resize(static_cast<size_t>(length) + 1);
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<size_t>(length));
  }
  va_end(args);
  return out;
}

bool OpenStatusLog(RunState& run, std::string_view path) {
  run.log.file = run.host.open(path, OpenMode::Append);
  return run.log.isOpen();
}

void LogMessage(RunState& run, std::string_view text) {
  Emit(run, CutAtLineEnd(text), "");
}

void LogSystemError(RunState& run, std::string_view text) {
  // Read the error text first: the writes below may change it.
  std::string error = run.host.lastErrorText();
  unsigned long memK = static_cast<unsigned long>(run.host.availableMemory() / 1024);
  Emit(run, CutAtLineEnd(text), Format("; %s; mem=%luk", error.c_str(), memK));
}

void Progress(RunState& run, std::string_view text) {
  if (run.opt.verbose) run.host.print(text);
}

}  // namespace ek
