/*
 * Turns address text from configuration lines into lists, filling in the parts that an item leaves
 * out. ParseAddressList runs a small state machine in which a number is held until the separator
 * after it tells whether it was a zone, net or node. ParseNodePatterns reads the same shapes by
 * looking one character ahead and stops at characters it does not accept. Both carry zone and net
 * from one item to the next. CheckAllWords rewrites "all" as -99, a number the digit readers can
 * take.
 */
#include "config/address_list.h"

#include "log/log.h"
#include "base/text_edit.h"

namespace ek {

namespace {

// Decimal digits at `pos` taken modulo 2^16, the width of every address
// field, so that an overlong number cannot overflow.
int16_t ReadDigits(std::string_view text, size_t& pos) {
  uint16_t value = 0;
  while (pos < text.size() && IsDigit(text[pos])) {
    // The cast wraps at each digit: 65537 reads as 1, and 40000 becomes -25536 once returned as
    // int16_t.
    value = static_cast<uint16_t>(value * 10u + static_cast<unsigned>(text[pos] - '0'));
    ++pos;
  }
  return static_cast<int16_t>(value);
}

// An optional "-" and the digits after it; no digits read as 0.
int16_t ReadSignedNumber(std::string_view text, size_t& pos) {
  bool negative = pos < text.size() && text[pos] == '-';
  if (negative) ++pos;
  int16_t value = ReadDigits(text, pos);
  return negative ? static_cast<int16_t>(-value) : value;
}

// Past the end this gives '\0', which matches no separator. In ParseAddressList it leads to the
// default case, which stores a last item that ends in a number.
char At(std::string_view text, size_t pos) { return pos < text.size() ? text[pos] : '\0'; }

}  // namespace

NodeList ParseAddressList(const Config& cfg, std::string_view text) {
  enum State { kStart, kAfterZone, kAfterNet, kAfterNode, kComplete, kBad };
  NodeList list;
  int16_t zone = cfg.primaryZone;
  int16_t net = cfg.mainAddress.net;
  int16_t node = cfg.mainAddress.node;
  int16_t number = 0;
  State state = kStart;

  size_t pos = SkipBlanks(text);
  while (pos < text.size() && list.size() < kParseListSize) {
    char c = text[pos];
    if (IsDigit(c) || c == '-') {
      // A leading minus makes the number negative; every further digit and
      // minus belongs to it and is stepped over.
      number = ReadSignedNumber(text, pos);
      while (pos < text.size() && (IsDigit(text[pos]) || text[pos] == '-')) ++pos;
      c = At(text, pos);
    }
    switch (c) {
      case ':':
        if (number != 0) zone = number;  // a written zone 0 keeps the current zone
        // A new zone drops the net and node carried over from the item before, so parts left out
        // after it come from the main address.
        net = cfg.mainAddress.net;
        node = cfg.mainAddress.node;
        state = kAfterZone;
        ++pos;
        break;
      case '/':
        if (state == kStart || state == kAfterZone) net = number;
        node = cfg.mainAddress.node;
        state = kAfterNet;
        ++pos;
        break;
      case '.':
        // The number before the dot still has to be stored. The point after the dot is only
        // stepped over, since no case assigns a number in state kAfterNode.
        if (state == kAfterZone) net = number;
        else if (state == kAfterNet) node = number;
        state = kAfterNode;
        ++pos;
        break;
      case '@':
        if (state == kAfterZone) net = number;
        else if (state == kAfterNet) node = number;
        ++pos;
        while (pos < text.size() && text[pos] != ' ') ++pos;  // the domain
        state = kComplete;
        break;
      default:
        if (state == kStart || state == kAfterNet) node = number;
        else if (state == kAfterZone) state = kBad;
        list.push_back(NetAddress{zone, net, node, 0});
        if (state == kBad || c != ' ') return list;
        // zone, net and node keep their values here, so "2:5020/1 2" gives 2:5020/1 and 2:5020/2.
        pos = SkipWhite(text, pos);
        state = kStart;
        break;
    }
  }
  // Reached with an item pending when the text ends right after a separator or domain:
  // "2:5020/1@net" leaves the loop in kComplete and is added here.
  if (list.size() < kParseListSize &&
      (state == kAfterZone || state == kAfterNet || state == kAfterNode || state == kComplete)) {
    list.push_back(NetAddress{zone, net, node, 0});
  }
  return list;
}

std::vector<NodePattern> ParseNodePatterns(const Config& cfg, std::string_view text) {
  std::vector<NodePattern> list;
  size_t pos = SkipBlanks(text);
  if (!IsDigit(At(text, pos))) return list;

  int16_t zone = cfg.primaryZone;
  int16_t net = cfg.mainAddress.net;
  while (pos < text.size() && list.size() < kParseListSize) {
    NodePattern entry;
    // What this number means depends on the character after it. With "1:2/3 4 5/6" the entries are
    // 1:2/3, 1:2/4 and 1:5/6, as zone and net stay in force.
    int16_t first = ReadSignedNumber(text, pos);
    if (At(text, pos) == ':') {
      ++pos;
      zone = first;
      net = ReadSignedNumber(text, pos);
      entry = NodePattern{zone, net, 0, 0};
      if (At(text, pos) == '/') {
        ++pos;
        entry.node = ReadSignedNumber(text, pos);
      } else {
        pos = WordEnd(text, pos);
      }
    } else if (At(text, pos) == '/') {
      ++pos;
      net = first;
      entry = NodePattern{zone, net, ReadSignedNumber(text, pos), 0};
    } else {
      entry = NodePattern{zone, net, first, 0};
    }
    // Points, domains, commas and other characters are not part of a
    // pattern: such an entry ends the list instead of being read again and
    // again without progress.
    char next = At(text, pos);
    if (pos < text.size() && !IsWhite(next) && !IsDigit(next) && next != '-' && next != ':' &&
        next != '/') {
      return list;
    }
    pos = SkipWhite(text, pos);
    list.push_back(entry);
  }
  return list;
}

int CheckAllWords(Host& host, std::string& text, int lineNumber, bool pollAttachOrGet) {
  for (size_t i = 0; i < text.size(); ++i) {
    // Only a lower-case "a" is examined, so the text has to be in lower case for the word to be
    // found.
    if (text[i] != 'a') continue;
    if (text.compare(i, 3, "all") != 0) {
      host.print(Format("Entry symbol not known in line #%d of routing file.\n", lineNumber));
      return -1;
    }
    if (pollAttachOrGet) {
      host.print(Format(
          "'ALL' directive in line #%d of routing file not allowed in POLL, ATTACH or GET.\n",
          lineNumber));
      return -1;
    }
    // Both texts are three characters long, so positions in the line do not shift; the step of 2
    // plus the loop's own lands behind the replacement.
    text.replace(i, 3, "-99");
    i += 2;
  }
  return 0;
}

}  // namespace ek
