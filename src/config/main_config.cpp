#include "config/main_config.h"

#include "config/config_line_reader.h"
#include "config/keyword_table.h"
#include "config/main_config_keywords.h"
#include "base/arcmail_days.h"
#include "base/keyword.h"
#include "log/log.h"
#include "config/config_context.h"
#include "base/text_edit.h"

namespace ek {

namespace {

constexpr size_t kMaxLineLength = 1022;

bool Fatal(ConfigContext& ctx, const char* text) {
  ctx.host.print(text);
  return false;
}

void ResetForReading(ConfigContext& ctx) {
  Config& cfg = ctx.cfg;
  cfg.primaryZone = 0;
  cfg.mainAddress.net = 0;
  cfg.swap = 0;
  cfg.cpd = false;
  cfg.seenAdditions.resize(1);
  cfg.newArchiveExt = false;
  int weekday = ctx.host.now().weekday;
  cfg.arcmailDayLetters = kArcmailDays[(weekday >= 0 && weekday < 7) ? weekday : 0];
}

// Turns one raw line into the text the keyword table is matched against
// (`line`, lower case) and the same text in the letter case written
// (`written`); false for empty lines and comments.
bool PrepareLine(std::string& line, std::string& written) {
  ReplaceChar(line, '\t', ' ');
  line.erase(0, SkipBlanks(line));
  if (line.empty() || line[0] == ';' || line[0] == '%' || line[0] == '\r' || line[0] == '\n') {
    return false;
  }
  if (size_t semicolon = line.find(';'); semicolon != std::string::npos) line.resize(semicolon);
  written = line;
  line = ToLower(line);
  // Unpack command lines keep their "%s".
  if (line.find("_unpack") == std::string::npos) {
    if (size_t percent = line.find('%'); percent != std::string::npos) line.resize(percent);
  }
  written.resize(line.size());
  return true;
}

bool EndChecks(ConfigContext& ctx) {
  Config& cfg = ctx.cfg;
  if (cfg.packers.empty()) return Fatal(ctx, "Error: You MUST specify an outbound packing program.\n");
  if (!cfg.haveNetmail) return Fatal(ctx, "Error: You MUST specify Net Mail directory.\n");
  if (cfg.messageDirs.size() > 1) {
    const std::string& bad = cfg.messageDirs[1];
    // Compared as written and as the host resolves them, so that "/" and
    // "\" spellings of one directory are caught as well.
    if (EqualsNoCase(bad, cfg.netmailDir) ||
        ctx.host.hostPath(bad) == ctx.host.hostPath(cfg.netmailDir)) {
      return Fatal(ctx,
            "Error: Your Net Mail directory MUST be different than your Bad_Msgs directory.\n");
    }
  }
  if (cfg.outbound.empty()) return Fatal(ctx, "Error: You must specify an outbound path\n");
  return true;
}

}  // namespace

bool ReadMainConfig(ConfigContext& ctx) {
  ResetForReading(ctx);
  const std::string fileName = ctx.opt.configFileName;
  std::unique_ptr<File> file = ctx.host.open(fileName, OpenMode::Read);
  if (!file) {
    ctx.host.print(Format("Can't find '%s'\n", fileName.c_str()));
    return false;
  }

  ConfigLineReader reader(std::move(file), kMaxLineLength);
  std::string line;
  std::string written;  // the same line in the letter case written
  int lineNumber = 0;
  while (reader.next(line)) {
    ++lineNumber;
    if (reader.lastLineCut()) {
      LogMessage(ctx.log, Format("!Warning: Line %d of '%s' is longer than %zu characters; the rest "
                             "of it is ignored",
                             lineNumber, fileName.c_str(), kMaxLineLength));
    }
    if (!PrepareLine(line, written)) continue;
    int keyword = KeywordLookup(line, kConfigKeywords, kMainConfigKeywordCount);
    if (keyword < 0 || keyword >= kFirstRoutingVerb) {
      LogMessage(ctx.log, Format("!Bad command in line %d of '%s'", lineNumber, fileName.c_str()));
      return false;
    }
    MainConfigLine current;
    current.number = lineNumber;
    current.fileName = fileName;
    current.text = line;
    current.arguments = std::string_view(line).substr(kConfigKeywords[keyword].size());
    current.written = std::string_view(written).substr(kConfigKeywords[keyword].size());
    ApplyMainConfigKeyword(ctx, keyword, current);
  }
  if (reader.failed()) {
    // A file that cannot be read to its end must not pass for a short one.
    LogSystemError(ctx.log, Format("!Error reading '%s'", fileName.c_str()));
    return false;
  }
  reader.close();
  FinishPathTexts(ctx);

  if (!EndChecks(ctx)) return false;
  Config& cfg = ctx.cfg;
  cfg.seenAdditions[0] = cfg.mainAddress;
  return true;
}

}  // namespace ek
