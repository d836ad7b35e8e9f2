/*
 * Reads the routing file line by line into the routing tables. read() numbers the lines and passes
 * each to line(), which strips comments, applies the defines gathered so far and hands the result
 * to the handler for its first word. Lines before the first sched line are carried out in every
 * run; after it only those of the first schedule that applies, and the next sched line ends the
 * reading. Order in the file therefore matters, as defines affect only later lines.
 */
#include "config/routing_config.h"

#include <string>
#include <vector>

#include "base/format.h"
#include "base/text_edit.h"
#include "config/config_line_reader.h"
#include "config/route_command.h"
#include "config/routing_defines.h"
#include "config/routing_schedule.h"

namespace ek {

namespace {

// Lines are read up to 1023 bytes with their line feed.
constexpr size_t kMaxLineLength = 1022;

bool StartsWith(std::string_view text, std::string_view word) {
  return text.substr(0, word.size()) == word;
}

// Serves one file: the defines, the line number and the schedule flags are never reset. It keeps
// references to its arguments, which must outlive it.
class RoutingReader {
 public:
  // The day is taken once from the start of the run, so all sched lines are judged by the same
  // moment even if reading passes midnight.
  RoutingReader(Host& host, Log& log, const Config& cfg, RunOptions& opt, RoutingTables& tables)
      : host_(host), log_(log), cfg_(cfg), opt_(opt), tables_(tables),
        today_(ScheduleDayOf(opt.startTime)) {}

  void read(const std::string& fileName);

 private:
  // False when reading is to stop here.
  bool line(std::string& text);
  void define(std::string_view text);
  void forward(std::string_view text, std::vector<ForwardEntry>& list, const char* full);
  void gateRoute(std::string_view text);
  void hostRouteExclude(std::string_view text);

  Host& host_;
  Log& log_;
  const Config& cfg_;
  RunOptions& opt_;
  RoutingTables& tables_;
  ScheduleDay today_;
  std::vector<RoutingDefine> defines_;
  int lineNumber_ = 0;
  // Together these two flags give three states: neither set before the first sched line, only
  // schedSeen_ while no schedule has applied yet, and both inside the chosen one.
  bool schedSeen_ = false;
  bool selected_ = false;
};

void RoutingReader::read(const std::string& fileName) {
  std::unique_ptr<File> file = host_.open(fileName, OpenMode::Read);
  if (!file) {
    host_.print(Format("Can't find the routing config file '%s'\n", fileName.c_str()));
    return;
  }
  ConfigLineReader reader(std::move(file), kMaxLineLength);
  std::string text;
  while (reader.next(text)) {
    // Counted before the length test, so ignored lines keep the numbers in messages in step with
    // the file.
    ++lineNumber_;
    if (reader.lastLineCut()) {
      // Neither the head nor the tail of such a line is taken: either could
      // be a command nobody wrote (a cut dos command, say).
      LogMessage(log_, Format("!Warning: Line %d of '%s' is longer than %zu characters; it is ignored",
                              lineNumber_, fileName.c_str(), kMaxLineLength));
      continue;
    }
    if (!line(text)) break;
  }
  if (reader.failed()) {
    LogSystemError(log_, Format("!Error reading '%s'", fileName.c_str()));
  }
  reader.close();

  // The warning also comes when the file has no sched line, though its commands have then been
  // taken.
  if (!selected_) {
    if (opt_.scheduleTag) {
      LogMessage(log_, Format("!Warning: Unable to find schedule '%s'.", opt_.scheduleTag->c_str()));
    } else {
      LogMessage(log_, "!Warning: Unable to find a schedule.");
    }
  }
}

bool RoutingReader::line(std::string& text) {
  ReplaceChar(text, '\t', ' ');
  text.erase(0, SkipBlanks(text));
  if (text.empty() || text[0] == '\r' || text[0] == '\n' || text[0] == '%' || text[0] == ';') {
    return true;
  }
  std::string asWritten = text;
  text = ToLower(text);
  if (size_t cut = text.find(';'); cut != std::string::npos) text.resize(cut);
  if (size_t cut = text.find('%'); cut != std::string::npos) text.resize(cut);
  text.push_back('\n');
  // Both copies are cut at the same place so that an offset in one holds in the other. "Dos Copy A
  // B ; note" is cut at 13, which leaves "dos copy a b " and "Dos Copy A B ", each with a line
  // feed added.
  asWritten.resize(text.size() - 1);
  asWritten.push_back('\n');
  bool substituted = false;
  if (!defines_.empty()) {
    const std::string before = text;
    SubstituteDefines(text, kDefineLineLimit, defines_);
    // The substitution puts one blank in front of the line.
    substituted = text.compare(1, std::string::npos, before) != 0;
    // The unchanged line also came back with a blank in front; the copy gets one too, or start
    // below would be off by one in it.
    if (!substituted) asWritten.insert(asWritten.begin(), ' ');
  }
  const size_t start = SkipWhite(text, 0);
  std::string_view rest = std::string_view(text).substr(start);
  if (rest.empty()) return true;

  // Handled before the schedule test, so defines count even inside a schedule that was not chosen.
  // The line has itself been substituted, so a value can be built from earlier defines.
  if (StartsWith(rest, "define")) {
    define(rest.substr(6));
    return true;
  }
  if (StartsWith(rest, "sched")) {
    schedSeen_ = true;
    if (selected_) return false;
    // WordEnd passes the whole first word, so "schedule" works as well as "sched".
    size_t pos = SkipWhite(rest, WordEnd(rest));
    selected_ = ScheduleApplies(host_, rest.substr(pos), opt_.scheduleTag, today_, lineNumber_);
    return true;
  }
  if (schedSeen_ && !selected_) return true;  // a schedule that was not chosen

  // The four kinds of line tested here fill lists of their own and take no slot of the command
  // table. The numbers given to substr are the lengths of the keywords.
  if (StartsWith(rest, "forward-from")) {
    forward(rest.substr(12), tables_.forwardFrom, "!Warning: Max 'Forward-From' reached");
  } else if (StartsWith(rest, "forward-to")) {
    forward(rest.substr(10), tables_.forwardTo, "!Warning: Max 'Forward-To' reached");
  } else if (StartsWith(rest, "gateroute")) {
    gateRoute(rest.substr(9));
  } else if (StartsWith(rest, "hostrouteexclude")) {
    hostRouteExclude(rest.substr(16));
  } else {
    // Tested ahead of the parser, whose plain false would be reported as an unknown command for
    // every further line.
    if (tables_.commands.size() >= kMaxRouteCommands) {
      LogMessage(log_, "!Warning: Maximum routing config file entries reached");
      return false;
    }
    // The parser reads the verbs and their words in any letter case; the
    // line as written keeps the letter case of a dos command, which the
    // host's programs and file names need. A line that defines changed is
    // read as substituted.
    std::string_view command = substituted ? rest : std::string_view(asWritten).substr(start);
    // False also covers a known verb with bad arguments, so this warning can follow a console
    // message from the parser. Reading goes on with the next line.
    if (!ParseRouteCommand(host_, cfg_, opt_, tables_, command, lineNumber_)) {
      std::string_view shown = rest.substr(0, rest.find('\n'));
      LogMessage(log_, Format("!Warning: Unknown routing command '%.*s'", static_cast<int>(shown.size()),
                              shown.data()));
    }
  }
  return true;
}

void RoutingReader::define(std::string_view text) {
  size_t pos = SkipWhite(text, 0);
  if (pos >= text.size() || defines_.size() >= kMaxRoutingDefines) return;
  text = text.substr(pos);
  if (text.back() == '\n') text.remove_suffix(1);
  size_t end = WordEnd(text);
  size_t valueStart = SkipWhite(text, end);
  // A name without a value is ignored. The value runs to the end of the line, blanks included:
  // "define hub 1:2/3 1:2/4" gives hub the value "1:2/3 1:2/4".
  if (end == 0 || valueStart >= text.size()) return;
  defines_.push_back(RoutingDefine{std::string(text.substr(0, end)), std::string(text.substr(valueStart))});
}

void RoutingReader::forward(std::string_view text, std::vector<ForwardEntry>& list, const char* full) {
  size_t pos = SkipWhite(text, 0);
  ForwardEntry entry;
  if (text.substr(pos, 4) == "file") {
    entry.file = true;
    pos = SkipWhite(text, pos + 4);
  }
  // A full list is reported before the patterns are parsed, so the line's own errors are then not
  // shown.
  if (list.size() >= kMaxForwardEntries) {
    LogMessage(log_, full);
    return;
  }
  entry.patterns = ParseRoutingPatterns(host_, cfg_, text.substr(pos), false, lineNumber_);
  if (entry.patterns.empty()) return;
  list.push_back(std::move(entry));
}

// Takes options, one flavour and patterns. The first pattern is the gateway and the rest are what
// it serves: "gateroute normal 1:2/3 2:4/5" sends 2:4/5 to 1:2/3 with flavour 'F'.
void RoutingReader::gateRoute(std::string_view text) {
  if (tables_.gateRoutes.size() >= kMaxGateRoutes) {
    LogMessage(log_, "!Warning: Maximum 'GateRoute' reached");
    return;
  }
  std::optional<RouteCommand> gate =
      ParseRouteArguments(host_, cfg_, text, RouteSwitch::kNone, lineNumber_);
  if (gate) tables_.gateRoutes.push_back(std::move(*gate));
}

// Words "zone:net" or "net"; a word without a number is passed over.
void RoutingReader::hostRouteExclude(std::string_view text) {
  // The zone carries over from word to word, beginning with the primary zone: "2:5 6 7:8" lists
  // 2:5, 2:6 and 7:8.
  int16_t zone = cfg_.primaryZone;
  size_t pos = 0;
  while (tables_.hostRouteExclusions.size() < kMaxHostRouteExclusions) {
    pos = SkipWhite(text, pos);
    if (pos >= text.size()) return;
    size_t end = WordEnd(text, pos);
    std::string_view word = text.substr(pos, end - pos);
    pos = end;

    auto number = [](std::string_view digits, int16_t& value) {
      if (digits.empty() || !IsDigit(digits[0])) return false;
      long n = 0;
      for (char c : digits) {
        // Digits are read up to the first other character, so "5/3" gives 5.
        if (!IsDigit(c)) break;
        n = n * 10 + (c - '0');
        if (n > 32767) return false;
      }
      value = static_cast<int16_t>(n);
      return true;
    };
    int16_t net = 0;
    if (size_t colon = word.find(':'); colon != std::string_view::npos) {
      int16_t wordZone = 0;
      // The zone is read into a local first, so a word with a bad net does not change the zone of
      // the words after it.
      if (!number(word.substr(0, colon), wordZone) || !number(word.substr(colon + 1), net)) continue;
      zone = wordZone;
    } else if (!number(word, net)) {
      continue;
    }
    tables_.hostRouteExclusions.push_back(HostRouteExclusion{zone, net});
  }
}

}  // namespace

void ReadRoutingFile(const ConfigContext& ctx, RoutingTables& tables) {
  // Reserved at the limit hostRouteExclude keeps to, so the list does not reallocate while it
  // fills.
  tables.hostRouteExclusions.reserve(kMaxHostRouteExclusions);
  if (!ctx.cfg.routingConfigFile) return;
  RoutingReader reader(ctx.host, ctx.log, ctx.cfg, ctx.opt, tables);
  reader.read(*ctx.cfg.routingConfigFile);
}

}  // namespace ek
