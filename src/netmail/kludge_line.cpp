/*
 * Finds control lines in message text, converts the numbers in them and builds INTL lines. The
 * position FindKludgeLine returns can go straight into KludgeNumber or ReadIntlLine, since both
 * turn down npos and check the word at that position again. Both get their numbers from
 * ReadDecimal, which moves the caller's position only on success.
 */
#include "netmail/kludge_line.h"

#include <climits>

#include "base/format.h"
#include "base/text_edit.h"

namespace ek {

size_t FindKludgeLine(std::string_view text, std::string_view kludge) {
  for (size_t at = text.find(kludge); at != std::string_view::npos; at = text.find(kludge, at + 1)) {
    if (at == 0 || text[at - 1] == '\r' || text[at - 1] == '\n') return at;
  }
  return std::string_view::npos;
}

bool ReadDecimal(std::string_view text, size_t& pos, int& value) {
  size_t at = pos;
  while (at < text.size() && IsWhite(text[at])) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
  if (at >= text.size() || !IsDigit(text[at])) return false;
  long long number = 0;
  while (at < text.size() && IsDigit(text[at])) {
    // Once the value reaches INT_MAX further digits are consumed but not added, so `pos` still
    // ends after the whole number and the long long cannot overflow; 99999999999 gives INT_MAX.
    if (number < INT_MAX) number = number * 10 + (text[at] - '0');
    ++at;
  }
  if (number > INT_MAX) number = INT_MAX;
  value = static_cast<int>(negative ? -number : number);
  pos = at;
  return true;
}

int KludgeNumber(std::string_view text, size_t pos, std::string_view kludge) {
  if (pos == std::string_view::npos || text.substr(pos, kludge.size()) != kludge) return -1;
  size_t at = pos + kludge.size();
  int value = -1;
  if (!ReadDecimal(text, at, value)) return -1;
  return value;
}

void ReadIntlLine(std::string_view text, size_t pos, NetAddress& destination, NetAddress& origin) {
  constexpr std::string_view kIntl = "\x01INTL";
  if (pos == std::string_view::npos || text.substr(pos, kIntl.size()) != kIntl) return;
  size_t at = pos + kIntl.size();
  int16_t* items[6] = {&destination.zone, &destination.net, &destination.node,
                       &origin.zone,      &origin.net,      &origin.node};
  // The separator expected in front of each item after the first of a pair.
  const char separators[6] = {0, ':', '/', 0, ':', '/'};
  for (int i = 0; i < 6; ++i) {
    // In "2:5/1 2:6/7" the colon and slash must follow the previous number directly, while the
    // blank before each zone has no separator entry and is skipped by ReadDecimal.
    if (separators[i] != 0) {
      if (at >= text.size() || text[at] != separators[i]) return;
      ++at;
    }
    int value = 0;
    if (!ReadDecimal(text, at, value)) return;
    *items[i] = static_cast<int16_t>(value);
  }
}

std::string IntlLine(const NetAddress& destination, const NetAddress& origin) {
  return Format("\x01INTL %d:%d/%d %d:%d/%d\r", destination.zone, destination.net, destination.node,
                origin.zone, origin.net, origin.node);
}

}  // namespace ek
