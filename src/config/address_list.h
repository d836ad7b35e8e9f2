// Parsers for lists of FidoNet addresses written in configuration lines.
#pragma once

#include <string>
#include <string_view>

#include "config/config.h"
#include "base/net_address.h"
#include "platform/host.h"

namespace ek {

constexpr size_t kParseListSize = 256;

// zone:net/node.point@domain items separated by blanks, any leading part
// left out; defaults from primary_zone and the main address. Points are
// read but not kept. At most 256 entries.
NodeList ParseAddressList(const Config& cfg, std::string_view text);

// The stricter pattern parser of outbound lines and routing address lists;
// -99 stands for all. At most 256 entries.
std::vector<NodePattern> ParseNodePatterns(const Config& cfg, std::string_view text);

// Replaces each word "all" by "-99" in place. Returns 0, or -1 after printing
// the message for an unknown word or for "all" with poll, attach or get.
int CheckAllWords(Host& host, std::string& text, int lineNumber, bool pollAttachOrGet);

}  // namespace ek
