// The SEEN-BY and PATH lines of an echomail message: reading them into
// lists, adding this node and the area's links, and writing them back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/net_address.h"
#include "base/seen_by_lists.h"

namespace ek {

// Room of the working lists. Reading stops one short of the room, so that
// this node always fits into a PATH it is appended to.
constexpr size_t kSeenByRoom = 500;
constexpr size_t kPathRoom = 100;
constexpr size_t kSeenByReadMax = kSeenByRoom - 1;
constexpr size_t kPathReadMax = kPathRoom - 1;

// Characters of entries after which a SEEN-BY or PATH line is continued.
constexpr size_t kSeenByLineChars = 50;

// The lists (base/seen_by_lists.h) never hold more than kSeenByRoom and
// kPathRoom entries.

// Fills both lists (emptied first) from the text that starts at the first
// SEEN-BY line. Lines are taken while they begin, after white space and ^A,
// with "SEEN-BY:" or "PATH:"; zones, points and domains are dropped, a net
// carries over to the entries after it, an entry repeating the one before
// is left out, garbage ends its line and drops the entry before it. Soft CRs
// (0x8D) count as spaces.
void ParseSeenByPath(std::string_view text, SeenByPath& lists);

// Adds `seen` (this node's primary address first, then the add_to_seen
// addresses) and every link not yet in SEEN-BY, marks the links that were
// there with `hasSeenBit` in their flag word and clears it on the others,
// appends `self` to PATH unless it is its last entry, and sorts SEEN-BY by
// net, then node. Entries beyond the list's room are not added, but a link
// that did not fit still counts as not having seen the message. Returns the
// number of links added (those that will get a copy).
int MergeLinksIntoSeenBy(SeenByPath& lists, const std::vector<NetAddress>& seen,
                         const NodeList& links, std::vector<uint16_t>& linkFlags,
                         uint16_t hasSeenBit, NetNode self);

// Appends the entry unless the list is at its room or already holds it.
void AddUnseen(std::vector<NetNode>& list, NetNode entry, size_t room);

// Ascending by net, then node.
void SortSeenBy(std::vector<NetNode>& list);

// The trailer: "\r\nSEEN-BY:" lines, "\r\n\x01PATH:" lines, "\r\n\r\n".
// SEEN-BY entries of net `leftOutNet` are not written (kNoAddress: none is
// left out). A line is continued once more than 50 characters of entries
// stand on it, except before the list's last entry, which stays on its
// line; every line starts with a full net/node. Under `hideSeenBy` the
// continued SEEN-BY lines begin with ^A.
std::string FormatSeenByPath(const SeenByPath& lists, int leftOutNet, bool hideSeenBy);
// The same into `out`, whose room is kept from one message to the next.
void FormatSeenByPath(const SeenByPath& lists, int leftOutNet, bool hideSeenBy, std::string& out);

}  // namespace ek
