// The status log and the operator's console messages.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/host.h"

namespace ek {

struct RunState;

struct LogWriter {
  std::unique_ptr<File> file;  // open for appending, or none
  bool isOpen() const { return file != nullptr; }
};

// Opens the status log for appending; false (and no log) when it cannot be.
bool OpenStatusLog(RunState& run, std::string_view path);

// Cuts at the first CR and LF; "!" texts are echoed to the console without
// the "!"; the whole text and CR LF go to the log when it is open.
void LogMessage(RunState& run, std::string_view text);

// As LogMessage, with "; <system error text>; mem=<free k>k" appended.
void LogSystemError(RunState& run, std::string_view text);

// printf-style formatting into a std::string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Progress output on the console, shown only when verbose.
void Progress(RunState& run, std::string_view text);

}  // namespace ek
