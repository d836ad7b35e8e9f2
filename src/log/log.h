// The status log and the operator's console messages.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/format.h"
#include "base/path_text.h"
#include "platform/host.h"

namespace ek {

// The status log of a run, and the console its "!" lines are echoed to.
// Made once per run and passed to whatever writes log lines.
// The host's notices (faults of the setup) become log lines of this log.
struct Log {
  explicit Log(Host& h);
  ~Log();
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  Host& host;
  std::unique_ptr<File> file;  // open for appending, or none
  bool verbose = true;         // console progress lines shown (-q clears it)
  // How texts show paths and join names to directories (base/path_text.h):
  // the node's form, set by the main configuration reader.
  PathForm pathForm = PathForm::kDos;

  bool isOpen() const { return file != nullptr; }
};

// Opens the status log for appending; false (and no log) when it cannot be.
bool OpenStatusLog(Log& log, std::string_view path);

// Cuts at the first CR and LF; "!" texts are echoed to the console without
// the "!"; the whole text and CR LF go to the log when it is open.
void LogMessage(Log& log, std::string_view text);

// As LogMessage, with "; <system error text>; mem=<free k>k" appended.
void LogSystemError(Log& log, std::string_view text);

// Progress output on the console, shown only when verbose.
void Progress(Log& log, std::string_view text);

// Progress output from a printf-style format, formatted only when shown.
template <typename... Args>
void ProgressFormat(Log& log, const char* format, Args... args) {
  if (log.verbose) log.host.print(Format(format, args...));
}

}  // namespace ek
