/*
 * Finds echomail that has looped back to this node, and writes message paths to two text files.
 * The check looks only at this node's first entry in the PATH list and the entry just before it.
 * Both files get their entries through PathText in one shared form. The CPD log is opened for each
 * entry, but the path trace stays open in the run state, so PathTraceWanted must have opened it
 * before WritePathTraceEntry writes anything.
 */
#include "echo/circular_path.h"

#include "base/format.h"
#include "base/text_edit.h"
#include "log/log.h"
#include "run/run_state.h"

namespace ek {

namespace {

bool SameNetNode(const NetNode& a, const NetAddress& b) {
  return a.net == b.net && a.node == b.node;
}

// "\nAREA:<tag>\n<path text>\n", as both files hold an entry.
std::string FileEntry(std::string_view tag, std::string_view trailer) {
  std::string entry = "\nAREA:";
  entry += tag;
  entry += '\n';
  entry += PathText(trailer);
  entry += '\n';
  return entry;
}

}  // namespace

bool CheckCircularPath(RunState& run, std::span<const NetNode> path) {
  if (!run.cfg.cpd || path.size() < 2) return false;
  const NetAddress& self = run.cfg.mainAddress;
  // The last entry never raises an alert: a message whose only visit here
  // is its last hop has not come round.
  size_t j = 0;
  while (j + 1 < path.size() && !SameNetNode(path[j], self)) ++j;
  // With this node at 2/2, the path 1/1 2/2 3/3 stops at j = 1 and goes on to look for 1/1 among
  // the links. The path 1/1 2/2 also stops at 1, but that is the last entry, so it ends here.
  if (j + 1 == path.size()) return false;

  const bool debug = run.opt.debugLevel != 0;
  const CurrentArea& area = run.areas.current;
  const char* tag = area.tag.c_str();
  if (debug) {
    LogMessage(run.log, Format("!CPD PATH ALERT [%s]", tag));
    for (const NetNode& entry : path) {
      LogMessage(run.log, Format("!CPD PATH ALERT: %d/%d", entry.net, entry.node));
    }
  }
  if (j == 0) {
    // Level one holds, but without a link it came back through: level two
    // cannot hold.
    if (debug) LogMessage(run.log, Format("!CPD LEVEL ONE MATCH [%s]", tag));
    return false;
  }
  const NetNode& before = path[j - 1];
  bool throughLink = false;
  for (const NetAddress& link : area.links) {
    if (SameNetNode(before, link)) {
      throughLink = true;
      break;
    }
  }
  if (!throughLink) return false;
  if (debug) {
    LogMessage(run.log, Format("!CPD LEVEL ONE MATCH [%s]", tag));
    LogMessage(run.log, Format("!CPD LEVEL TWO MATCH [%s]", tag));
  }
  return true;
}

std::string PathText(std::string_view trailer) {
  std::string text(trailer.substr(0, trailer.find('\0')));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  // Line feeds must go before carriage returns become line feeds, or the new line breaks would
  // turn into spaces too. "SEEN-BY: 1/1\r\x01PATH: 1/1 2\r" comes out as "@PATH: 1/1 2".
  ReplaceChar(text, '\n', ' ');
  ReplaceChar(text, '\r', '\n');
  ReplaceChar(text, '\x01', '@');
  size_t start = text.find("@PATH:");
  if (start == std::string::npos) return "@PATH:";
  return text.substr(start);
}

void WriteCpdLogEntry(RunState& run, std::string_view tag, std::string_view trailer) {
  if (!run.cfg.cpdLog) return;
  const std::string& name = *run.cfg.cpdLog;
  std::unique_ptr<File> file =
      run.host.open(run.cfg.spelling.cpdLog.value_or(name), OpenMode::Append);
  if (!file) {
    run.host.print(Format("Can't open CPD log file '%s'\n", name.c_str()));
    return;
  }
  file->writeAll(FileEntry(tag, trailer));
  file->close();
}

bool PathTraceWanted(RunState& run, size_t pathEntries) {
  if (run.cfg.logPaths == 0 || !run.cfg.pathTraceFile) return false;
  if (!run.pathTrace) {
    const std::string& name = *run.cfg.pathTraceFile;
    run.pathTrace = run.host.open(run.cfg.spelling.pathTraceFile.value_or(name), OpenMode::Append);
    if (!run.pathTrace) {
      run.host.print(Format("Can't open path trace file '%s'\n", name.c_str()));
      return false;
    }
  }
  // Reached with the file open even for a list that is too short: with logPaths at 3, three
  // entries get a trace and two do not.
  return pathEntries >= run.cfg.logPaths;
}

void WritePathTraceEntry(RunState& run, std::string_view tag, std::string_view trailer) {
  if (run.pathTrace) run.pathTrace->writeAll(FileEntry(tag, trailer));
}

}  // namespace ek
