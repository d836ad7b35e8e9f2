#include "config/main_config.h"

#include "config/config_line_reader.h"
#include "config/keyword_table.h"
#include "config/main_config_keywords.h"
#include "driver/exit_run.h"
#include "base/keyword.h"
#include "log/log.h"
#include "run/run_state.h"
#include "base/text_edit.h"
#include "msgbase/message_dir.h"

namespace ek {

namespace {

constexpr size_t kMaxLineLength = 1022;

void Fatal(RunState& run, const char* text) {
  run.host.print(text);
  ExitRun(run, 2);
}

void ResetForReading(RunState& run) {
  static const char* const kDayLetters[7] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
  Config& cfg = run.cfg;
  cfg.primaryZone = 0;
  cfg.mainAddress.net = 0;
  cfg.swap = 0;
  cfg.cpd = false;
  cfg.seenAdditions.resize(1);
  cfg.newArchiveExt = false;
  int weekday = run.host.now().weekday;
  cfg.arcmailDayLetters = kDayLetters[(weekday >= 0 && weekday < 7) ? weekday : 0];
}

// Turns one raw line into the text the keyword table is matched against;
// false for empty lines and comments.
bool PrepareLine(std::string& line) {
  ReplaceChar(line, '\t', ' ');
  line.erase(0, SkipBlanks(line));
  if (line.empty() || line[0] == ';' || line[0] == '%' || line[0] == '\r' || line[0] == '\n') {
    return false;
  }
  if (size_t semicolon = line.find(';'); semicolon != std::string::npos) line.resize(semicolon);
  line = ToLower(line);
  // Unpack command lines keep their "%s".
  if (line.find("_unpack") == std::string::npos) {
    if (size_t percent = line.find('%'); percent != std::string::npos) line.resize(percent);
  }
  return true;
}

void EndChecks(RunState& run) {
  Config& cfg = run.cfg;
  if (cfg.packers.empty()) Fatal(run, "Error: You MUST specify an outbound packing program.\n");
  if (!cfg.haveNetmail) Fatal(run, "Error: You MUST specify Net Mail directory.\n");
  if (cfg.messageDirs.size() > 1) {
    const std::string& bad = cfg.messageDirs[1];
    // Compared as written and as the host resolves them, so that "/" and
    // "\" spellings of one directory are caught as well.
    if (EqualsNoCase(bad, cfg.netmailDir) ||
        run.host.hostPath(bad) == run.host.hostPath(cfg.netmailDir)) {
      Fatal(run,
            "Error: Your Net Mail directory MUST be different than your Bad_Msgs directory.\n");
    }
  }
  if (cfg.outbound.empty()) Fatal(run, "Error: You must specify an outbound path\n");
}

}  // namespace

void ReadMainConfig(RunState& run) {
  ResetForReading(run);
  const std::string fileName = run.opt.configFileName;
  std::unique_ptr<File> file = run.host.open(fileName, OpenMode::Read);
  if (!file) {
    run.host.print(Format("Can't find '%s'\n", fileName.c_str()));
    ExitRun(run, 2);
  }

  ConfigLineReader reader(std::move(file), kMaxLineLength);
  std::string line;
  int lineNumber = 0;
  while (reader.next(line)) {
    ++lineNumber;
    if (reader.lastLineCut()) {
      LogMessage(run.log, Format("!Warning: Line %d of '%s' is longer than %zu characters; the rest "
                             "of it is ignored",
                             lineNumber, fileName.c_str(), kMaxLineLength));
    }
    if (!PrepareLine(line)) continue;
    int keyword = KeywordLookup(line, kConfigKeywords, kMainConfigKeywordCount);
    if (keyword < 0 || keyword >= kFirstRoutingVerb) {
      LogMessage(run.log, Format("!Bad command in line %d of '%s'", lineNumber, fileName.c_str()));
      ExitRun(run, 2);
    }
    MainConfigLine current;
    current.number = lineNumber;
    current.fileName = fileName;
    current.text = line;
    current.arguments = std::string_view(line).substr(kConfigKeywords[keyword].size());
    ApplyMainConfigKeyword(run, keyword, current);
  }
  if (reader.failed()) {
    // A file that cannot be read to its end must not pass for a short one.
    LogSystemError(run.log, Format("!Error reading '%s'", fileName.c_str()));
    ExitRun(run, 2);
  }
  reader.close();

  EndChecks(run);
  Config& cfg = run.cfg;
  cfg.seenAdditions[0] = cfg.mainAddress;
  cfg.netmailNextMsg = NextMessageNumber(run, cfg.netmailDir);
  if (cfg.messageDirs.size() > 1) cfg.badMsgsNextMsg = NextMessageNumber(run, cfg.messageDirs[1]);
}

}  // namespace ek
