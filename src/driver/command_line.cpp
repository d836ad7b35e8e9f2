/*
 * Turns the environment and the argument list into settings and one CommandLineResult that tells
 * the caller what to do next. Whole-line forms (usage, version, a routing command) are settled
 * first; after that each word is read by its first letter, and the values go straight into `opt`
 * and `cfg`. Nothing is printed and no file is opened here: a refusal travels back as text with
 * exit code 2. Settings made before a refusal are not undone, so the caller must not go on to the
 * jobs with them.
 */
#include "driver/command_line.h"

#include "base/keyword.h"
#include "base/path_text.h"
#include "log/log.h"
#include "base/text_edit.h"

namespace ek {

namespace {

constexpr std::string_view kRoutingVerbs[] = {"hostroute", "change", "send",   "route",
                                              "leave",     "unleave", "poll",  "attach",
                                              "update",    "get",     "dos",   "netmail_scan"};


// The view is copied because %s needs a closing NUL, which a string_view does not promise. The
// reading loop has already taken off the switch character, so "-X" is reported as 'X'.
CommandLineResult Refuse(std::string_view argument) {
  std::string text(argument);
  return {CommandLineAction::kRefuse,
          Format("Bad command line argument '%s', type \"EK ?\" for help.\n", text.c_str()), 2};
}

CommandLineResult Usage() { return {CommandLineAction::kUsage, std::string(), 0}; }

// The value written right after an option letter, as texts show a path:
// read before any configuration, it goes by its own form alone.
std::string PathValue(std::string_view word) { return ShownPath(PathForm::kDos, word.substr(1)); }

// Leading decimal digits, saturated well above any valid value.
int LeadingNumber(std::string_view text) {
  // Gives 0 when no digit leads, and stops at the first other character: "12x" is 12. A digit is
  // taken only while the value is below 100000, so the largest result is 99999 * 10 + 9 = 999999
  // and the int cannot overflow.
  int value = 0;
  for (char c : text) {
    if (!IsDigit(c)) break;
    if (value < 100000) value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

std::string ConfigFileFromEnvironment(Host& host) {
  if (auto dir = host.getEnv("BBSCONFIG")) {
    std::string path = *dir;
    TrimPath(path);
    // A BBSCONFIG that trims to nothing means the root directory. EKCFG and EK are not consulted
    // in that case, because BBSCONFIG is set.
    if (path.empty()) return "\\Ek.Cfg";
    return JoinPath(PathForm::kDos, path, "Ek.Cfg");
  }
  if (auto file = host.getEnv("EKCFG")) return *file;
  if (auto file = host.getEnv("EK")) return *file;
  return "Ek.Cfg";
}

bool StartsWithRoutingVerb(std::string_view argument) {
  return KeywordLookup(argument, kRoutingVerbs, static_cast<int>(std::size(kRoutingVerbs))) >= 0;
}

std::string JoinRoutingCommand(const std::vector<std::string>& args) {
  std::string line;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i > 0) line += ' ';
    line += args[i];
  }
  line += '\n';
  return line;
}

CommandLineResult ReadCommandLine(const std::vector<std::string>& args, RunOptions& opt, Config& cfg) {
  // This return also keeps args.front() below valid.
  if (args.empty()) return Usage();
  // The two long options every tool on the host answers, as whole
  // arguments anywhere on the line; every other argument reads as before.
  for (const std::string& arg : args) {
    if (arg == "--help") return Usage();
    if (arg == "--version") return {CommandLineAction::kVersion, std::string(), 0};
  }
  const std::string& first = args.front();
  if (first == "?" || EqualsNoCase(first, "h") || EqualsNoCase(first, "help")) return Usage();
  // Only the first argument is tried as a verb, and before the letters are read; otherwise "poll"
  // would land in case 'P' and be refused.
  if (StartsWithRoutingVerb(first)) return {CommandLineAction::kRoutingCommand, std::string(), 0};

  int tossWords = 0;
  int scanWords = 0;
  // Going from last to first, the leftmost of several equal options is stored last and wins:
  // "-Cone -Ctwo" leaves "one". Of several bad words, the rightmost is the one reported.
  for (auto it = args.rbegin(); it != args.rend(); ++it) {
    std::string_view word(*it);
    // One switch character is dropped and none is needed, so "-Q", "/Q" and "Q" are the same. An
    // empty argument gets the letter NUL and is refused by the default case.
    if (!word.empty() && (word.front() == '-' || word.front() == '/')) word.remove_prefix(1);
    char letter = word.empty() ? '\0' : AsciiUpper(word.front());
    bool hasValue = word.size() > 1;
    switch (letter) {
      case '?':
        return Usage();
      case 'A':
        if (!hasValue) return Refuse(word);
        opt.areasFileName = PathValue(word);
        break;
      case 'B':
        opt.noBundles = true;
        break;
      case 'C':
        if (!hasValue) return Refuse(word);
        opt.configFileName = PathValue(word);
        break;
      case 'D':
        ++opt.debugLevel;
        break;
      case 'E':
        // Only the word EXPORT; other E words are refused like other
        // unknown words instead of being passed over in silence.
        if (!EqualsNoCase(word, "export")) return Refuse(word);
        ++scanWords;
        opt.runMode |= kModeScan;
        break;
      case 'F':
        if (!hasValue) return Refuse(word);
        opt.tossLogFile = PathValue(word);
        break;
      case 'H':
        // The word must be tested before the number: "help" would otherwise read as number 0 and
        // be refused.
        if (EqualsNoCase(word, "help")) return Usage();
        {
          int number = LeadingNumber(word.substr(1));
          if (number != 1 && number != 2) {
            return {CommandLineAction::kRefuse, "High water mark must be between either 1 or 2.\n", 2};
          }
          opt.highWaterMarkNumber = number;
        }
        break;
      case 'I':
      case 'T':
        // Both letters accept both words, and both words raise the same count, so "toss import" is
        // refused below as a toss given twice.
        if (!EqualsNoCase(word, "import") && !EqualsNoCase(word, "toss")) return Refuse(word);
        ++tossWords;
        opt.runMode |= kModeToss;
        break;
      case 'K':
        opt.deleteUnconfiguredRouted = true;
        break;
      case 'L':
        if (!EqualsNoCase(word, "link")) return Refuse(word);
        opt.link = true;
        break;
      case 'N':
        cfg.noForward = true;  // each no_forward line of the configuration flips it
        break;
      case 'O':
        cfg.secure = true;  // each secure line of the configuration flips it
        break;
      case 'P':
        if (!EqualsNoCase(word, "pack")) return Refuse(word);
        opt.pack = true;
        break;
      case 'Q':
        opt.verbose = false;
        break;
      case 'S':
        // "scan" is compared first, so it can never be a schedule tag. Any other S word is one:
        // "-SNight" stores "night".
        if (EqualsNoCase(word, "scan")) {
          ++scanWords;
          opt.runMode |= kModeScan;
        } else {
          if (!hasValue) return Refuse(word);
          opt.scheduleTag = ToLower(word.substr(1));
        }
        break;
      case 'U':
        // 1 means that unpacking was asked for; ChooseExitCode returns 7 only for a value above 1.
        opt.unpack = 1;
        cfg.killCompressedBefore = true;
        break;
      case 'Z':
        cfg.scanNonPassthroughOnly = true;
        break;
      default:
        return Refuse(word);
    }
  }

  if (tossWords > 1 || scanWords > 1) {
    return {CommandLineAction::kRefuse, "Only state 'SCAN' & 'TOSS' once!\n", 2};
  }
  // Only TOSS, SCAN, PACK, LINK and U count as work. Options alone, such as "-D -Q", end here.
  if (opt.runMode == kModeNone && !opt.pack && !opt.link && opt.unpack == 0) {
    return {CommandLineAction::kRefuse, "Nothing to do.\n", 2};
  }
  return {};
}

}  // namespace ek
