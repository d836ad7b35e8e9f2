/*
 * Turns one routing line into an entry of the routing tables. ParseRouteCommand finds the verb and
 * deals with dos, hostroute and netmail_scan itself; the other verbs go to ParseRouteArguments,
 * which moves one position through option words, flavours and file word and leaves the rest to
 * ParseRoutingPatterns. A slot is appended only after its line has parsed, so a refused line adds
 * no command. The routing file reader also calls the two inner parsers directly for its gateroute
 * and forward lines.
 */
#include "config/route_command.h"

#include <string>

#include "config/address_list.h"
#include "base/format.h"
#include "base/keyword.h"
#include "base/text_edit.h"
#include "config/keyword_table.h"

namespace ek {

namespace {

// pos may equal text.size(), which compares an empty rest, but must not exceed it, because substr
// then throws.
bool StartsWith(std::string_view text, size_t pos, std::string_view word) {
  return text.substr(pos, word.size()) == word;
}

// Steps over `word` and the white space after it when the text goes on
// with it.
bool TakeWord(std::string_view text, size_t& pos, std::string_view word) {
  // Only the prefix is compared, so "noarccrash" reads as noarc and then crash. pos moves only on
  // a match, which lets callers try one word after another at the same place.
  if (!StartsWith(text, pos, word)) return false;
  pos = SkipWhite(text, pos + word.size());
  return true;
}

// The flavour word at pos, or 0 when there is none.
char TakeFlavour(std::string_view text, size_t& pos, bool expressIsOwn) {
  struct Word {
    std::string_view text;
    char flavour;
  };
  static const Word kWords[] = {{"express", 'C'}, {"crash", 'C'}, {"hold", 'H'},
                                {"direct", 'D'},  {"normal", 'F'}};
  for (const Word& w : kWords) {
    if (TakeWord(text, pos, w.text)) {
      // "poll express" stores 1, while "send express" stores 'C', the same as crash.
      if (w.text == "express" && expressIsOwn) return kExpressFlavour;
      return w.flavour;
    }
  }
  return 0;
}

// A written number that a 16-bit address field cannot hold would wrap to
// another node, and a written minus sign would make a number the pattern
// reader takes for "all" (-99) or for no address at all.
bool NumbersFit(std::string_view text) {
  long value = 0;
  for (char c : text) {
    if (c == '-') return false;
    if (IsDigit(c)) {
      value = value * 10 + (c - '0');
      // Testing after each digit keeps value below 327680, so a long run of digits cannot overflow
      // it.
      if (value > 32767) return false;
    } else {
      // Any other character ends a number: "1:2/300" is tested as 1, 2 and 300.
      value = 0;
    }
  }
  return true;
}

// index counts from the first routing verb of the keyword table, so this list must stay in that
// table's order, which is not the order of the enum values: index 0 gives kVerbHostroute, whose
// value is 12. There is no range check; the caller turns away negative indexes first.
RouteVerb VerbOfKeyword(int index) {
  static const RouteVerb kVerbs[kRoutingVerbCount] = {
      kVerbHostroute, kVerbChange, kVerbSend,   kVerbRoute,  kVerbLeave, kVerbUnleave,
      kVerbPoll,      kVerbAttach, kVerbUpdate, kVerbGet,    kVerbDos,   kVerbNetmailScan};
  return kVerbs[index];
}

RouteSwitch SwitchOfVerb(RouteVerb verb) {
  switch (verb) {
    case kVerbChange: return RouteSwitch::kChange;
    case kVerbPoll: return RouteSwitch::kPoll;
    case kVerbAttach:
    case kVerbUpdate: return RouteSwitch::kAttach;
    case kVerbGet: return RouteSwitch::kGet;
    case kVerbLeave:
    case kVerbUnleave: return RouteSwitch::kLeave;
    default: return RouteSwitch::kNone;
  }
}

// The decimal number after hostroute, saturated at the largest limit.
void ReadHostRouteLimit(std::string_view text, RoutingTables& tables) {
  size_t pos = SkipWhite(text, 0);
  if (pos >= text.size() || !IsDigit(text[pos])) return;
  uint64_t value = 0;
  for (; pos < text.size() && IsDigit(text[pos]); ++pos) {
    value = value * 10 + static_cast<uint64_t>(text[pos] - '0');
    // Clamping at every digit keeps the next multiplication well inside 64 bits: 4294967296
    // becomes 4294967295, and further digits leave it there.
    if (value > kNoHostRouteSizeLimit) value = kNoHostRouteSizeLimit;
  }
  tables.hostRouteSizeLimit = static_cast<uint32_t>(value);
}

}  // namespace

std::vector<NodePattern> ParseRoutingPatterns(Host& host, const Config& cfg, std::string_view text,
                                              bool noAll, int lineNumber) {
  std::string rest(text);
  // Checked before "all" becomes -99.
  const bool fits = NumbersFit(rest);
  if (CheckAllWords(host, rest, lineNumber, noAll) != 0) return {};
  if (!fits) {
    host.print(Format("Address out of range in line #%d of routing file.\n", lineNumber));
    return {};
  }
  std::vector<NodePattern> patterns = ParseNodePatterns(cfg, rest);
  // Patterns beyond the first 255 are dropped without a message.
  if (patterns.size() > kMaxRoutePatterns) patterns.resize(kMaxRoutePatterns);
  return patterns;
}

std::optional<RouteCommand> ParseRouteArguments(Host& host, const Config& cfg, std::string_view text,
                                                RouteSwitch verbSwitch, int lineNumber) {
  RouteCommand command;
  size_t pos = SkipWhite(text, 0);
  if (verbSwitch != RouteSwitch::kLeave) {
    // "msg" and "noarc" in either order.
    if (TakeWord(text, pos, "msg")) command.options |= kRouteMsg;
    // With "noarc msg crash" the first test for msg fails, noarc and the second msg match, and the
    // options become 0x06.
    if (TakeWord(text, pos, "noarc")) command.options |= kRouteNoArc;
    if (TakeWord(text, pos, "msg")) command.options |= kRouteMsg;
    if (TakeWord(text, pos, "noarc")) command.options |= kRouteNoArc;
    command.flavour = TakeFlavour(text, pos, verbSwitch == RouteSwitch::kPoll);
    // No flavour code is 0, so 0 can stand for a missing word.
    if (command.flavour == 0) {
      host.print(Format("Entry missing 'verb' in line #%d of routing file\n", lineNumber));
      return std::nullopt;
    }
    if (verbSwitch == RouteSwitch::kChange) {
      command.flavour2 = TakeFlavour(text, pos, false);
      if (command.flavour2 == 0) {
        host.print(Format("Entry missing 'verb' in line #%d of routing file\n", lineNumber));
        return std::nullopt;
      }
    }
  }
  if (verbSwitch == RouteSwitch::kAttach || verbSwitch == RouteSwitch::kGet) {
    size_t end = WordEnd(text, pos);
    // The word is copied before its letter case is changed, since text is only a view of the
    // caller's line.
    command.fileText = std::string(text.substr(pos, end - pos));
    CapitalisePath(command.fileText);
    pos = SkipWhite(text, end);
  }
  bool noAll = verbSwitch == RouteSwitch::kPoll || verbSwitch == RouteSwitch::kAttach ||
               verbSwitch == RouteSwitch::kGet;
  command.patterns = ParseRoutingPatterns(host, cfg, text.substr(pos), noAll, lineNumber);
  // A command that is returned therefore has at least one pattern.
  if (command.patterns.empty()) return std::nullopt;
  return command;
}

bool ParseRouteCommand(Host& host, const Config& cfg, RunOptions& opt, RoutingTables& tables,
                       std::string_view line, int lineNumber) {
  // The routing file reader tests this limit beforehand to give its own warning; here it also
  // covers a command from the command line.
  if (tables.commands.size() >= kMaxRouteCommands) return false;
  int index = KeywordLookup(line, kConfigKeywords + kFirstRoutingVerb, kRoutingVerbCount);
  if (index < 0) return false;
  RouteVerb verb = VerbOfKeyword(index);
  // The lookup was given the table from kFirstRoutingVerb on, so that offset is added back to find
  // the keyword's length.
  std::string_view after = line.substr(kConfigKeywords[kFirstRoutingVerb + index].size());

  RouteSlot slot;
  slot.type = verb;
  if (verb == kVerbDos) {
    // The command keeps its letter case and its blanks.
    size_t pos = SkipWhite(after, 0);
    if (pos >= after.size()) return false;
    std::string_view text = after.substr(pos);
    if (text.back() == '\n') text.remove_suffix(1);
    slot.text = std::string(text);
    tables.commands.push_back(std::move(slot));
    return true;
  }
  // A command from the command line may be written in capitals; the file's
  // lines are lower case already.
  std::string arguments = ToLower(after);
  switch (verb) {
    case kVerbHostroute:
      // The limit is kept in the tables and not in the slot, so a later hostroute line with a
      // number replaces the earlier limit for the whole run. Without a number the limit stays as
      // it was, and the slot is still added.
      ReadHostRouteLimit(arguments, tables);
      break;
    case kVerbNetmailScan:
      slot.text = ReadPathArgument(arguments);
      // Refused before the option below is changed, so a netmail_scan without a directory leaves
      // the implicit pass on.
      if (slot.text.empty()) return false;
      opt.implicitNetmailPass = false;
      break;
    default: {
      std::optional<RouteCommand> command =
          ParseRouteArguments(host, cfg, arguments, SwitchOfVerb(verb), lineNumber);
      if (!command) return false;
      slot.command = std::move(*command);
      break;
    }
  }
  tables.commands.push_back(std::move(slot));
  return true;
}

}  // namespace ek
