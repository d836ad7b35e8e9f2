/*
 * Makes one line of each message, cut at its first line end, for the log file when it is open and,
 * after a leading "!", for the console. Progress text goes to the console alone.
 */
#include "log/log.h"

namespace ek {

namespace {

std::string_view CutAtLineEnd(std::string_view text) {
  size_t cut = text.find_first_of("\r\n");
  return cut == std::string_view::npos ? text : text.substr(0, cut);
}

void Emit(Log& log, std::string_view text, std::string_view suffix) {
  if (!text.empty() && text.front() == '!') {
    std::string line(text.substr(1));
    line += suffix;
    line += '\n';
    log.host.print(line);
  }
  if (log.isOpen()) {
    std::string line(text);
    line += suffix;
    line += "\r\n";
    log.file->writeAll(line);  // errors writing the log are ignored
  }
}

}  // namespace

Log::Log(Host& h) : host(h) {
  host.setNoticeSink([this](std::string_view line) { LogMessage(*this, line); });
}

// The sink holds a pointer to this Log, so it is cleared here; a later notice would otherwise call
// into a destroyed object.
Log::~Log() { host.setNoticeSink({}); }

bool OpenStatusLog(Log& log, std::string_view path) {
  log.file = log.host.open(path, OpenMode::Append);
  return log.isOpen();
}

void LogMessage(Log& log, std::string_view text) {
  Emit(log, CutAtLineEnd(text), "");
}

void LogSystemError(Log& log, std::string_view text) {
  // Read the error text first: the writes below may change it.
  std::string error = log.host.lastErrorText();
  unsigned long memK = static_cast<unsigned long>(log.host.availableMemory() / 1024);
  // The text is cut before the suffix is added, so a line end in it cannot take the error text
  // away.
  Emit(log, CutAtLineEnd(text), Format("; %s; mem=%luk", error.c_str(), memK));
}

void Progress(Log& log, std::string_view text) {
  if (log.verbose) log.host.print(text);
}

}  // namespace ek
