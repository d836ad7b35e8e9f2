// Control lines of netmail texts: finding them, reading their numbers and
// the INTL line's addresses.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/net_address.h"

namespace ek {

// Position of the first occurrence of `kludge` (such as "\x01INTL") that
// begins a line: at the start of the text or right after a CR or LF.
// Occurrences inside a line are passed over. npos when there is none.
size_t FindKludgeLine(std::string_view text, std::string_view kludge);

// Reads a decimal number as "%d" does: white space skipped, an optional sign,
// digits. `pos` moves past it; false (pos unchanged) when no digit follows.
bool ReadDecimal(std::string_view text, size_t& pos, int& value);

// The number after the kludge word at `pos` ("\x01TOPT 3" gives 3); -1 when
// none can be read.
int KludgeNumber(std::string_view text, size_t pos, std::string_view kludge);

// Reads "\x01INTL zone:net/node zone:net/node" at `pos` into the destination
// and origin. Reading stops at the first item that does not convert; the
// items not read keep their values.
void ReadIntlLine(std::string_view text, size_t pos, NetAddress& destination, NetAddress& origin);

// "\x01INTL dz:dn/dd oz:on/od\r".
std::string IntlLine(const NetAddress& destination, const NetAddress& origin);

}  // namespace ek
