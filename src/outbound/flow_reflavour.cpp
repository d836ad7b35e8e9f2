#include "outbound/flow_reflavour.h"

#include <memory>

#include "base/format.h"
#include "log/log.h"
#include "outbound/outbound_file.h"
#include "outbound/pack_journal.h"
#include "platform/host.h"
#include "run/run_state.h"

namespace ek {

namespace {

constexpr char kCtrlZ = 0x1a;

// The lines of a flow file as they are appended elsewhere: cut at a NUL
// byte, Ctrl-Z bytes behind the last line dropped, ending in a line feed.
std::string AppendableLines(std::string text) {
  if (size_t nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
  size_t end = text.size();
  while (end > 0) {
    char c = text[end - 1];
    if (c != kCtrlZ && c != '\r' && c != '\n' && c != ' ' && c != '\t') break;
    --end;
  }
  std::string tail = text.substr(end);
  text.resize(end);
  for (char c : tail) {
    if (c != kCtrlZ) text.push_back(c);
  }
  if (!text.empty() && text.back() != '\n') text.push_back('\n');
  return text;
}

bool ReadWhole(File& file, std::string& text) {
  char buffer[kMaxFlowAppend];
  for (;;) {
    long got = file.read(buffer, sizeof buffer);
    if (got < 0) return false;
    if (got == 0) return true;
    text.append(buffer, static_cast<size_t>(got));
  }
}

}  // namespace

void ReflavourFlowFile(RunState& run, const std::string& flowPath, char flavour) {
  Host& host = run.host;
  if (flowPath.size() < 3) return;
  std::string target = flowPath;
  target[target.size() - 3] = flavour;
  if (host.rename(flowPath, target)) return;
  if (!host.exists(target)) return;
  int64_t size = host.fileSize(flowPath);
  if (size < 0 || size >= static_cast<int64_t>(kMaxFlowAppend)) return;

  std::string lines;
  {
    std::unique_ptr<File> source = host.open(flowPath, OpenMode::Read);
    if (!source || !ReadWhole(*source, lines)) return;
  }
  lines = AppendableLines(std::move(lines));
  std::unique_ptr<File> out = host.open(target, OpenMode::Append);
  if (!out) {
    LogSystemError(run.log, Format("!Error: Can't open '%s'", target.c_str()));
    return;
  }
  std::string text = lines.empty() ? std::string() : LineBreakToAppend(host, target);
  text += lines;
  // Until the normal flow file is gone, a run ended here leaves the next
  // one the target's old length: its lines are then not listed twice.
  const int64_t length = out->size();
  int64_t mark = 0;
  if (length < 0 || !BeginPackRecord(run, PackRecord{PackRecord::Kind::Append, host.hostPath(flowPath),
                                                     host.hostPath(target), {}, {}, length},
                                     mark)) {
    return;
  }
  bool written = out->writeAll(text);
  if (!out->close() || !written) {
    LogSystemError(run.log, Format("!Error: Can't write '%s'", target.c_str()));
    if (std::unique_ptr<File> back = host.open(target, OpenMode::ReadWrite)) back->truncate(length);
    EndPackRecord(run, mark);
    return;  // the normal flow file keeps every line
  }
  host.remove(flowPath);
  EndPackRecord(run, mark);
}

}  // namespace ek
