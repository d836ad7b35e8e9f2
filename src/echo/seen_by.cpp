#include "echo/seen_by.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>

#include "base/text_edit.h"

namespace ek {

namespace {

constexpr char kSoftCr = static_cast<char>(0x8D);

// White space inside a line (a CR ends the line).
bool IsLineWhite(char c) { return c != '\r' && (IsWhite(c) || c == kSoftCr); }

// Reads the lines, one pass over the text; the cursor never passes the end
// of the line in hand.
struct LineReader {
  const char* pos = nullptr;
  const char* end = nullptr;  // the line's CR or the end of the text
  int16_t net = 0;            // the current net
  NetNode previous;           // the entry read last
  bool havePrevious = false;

  bool atEnd() const { return pos >= end; }
  void skipWhite() {
    while (pos < end && IsLineWhite(*pos)) ++pos;
  }
  // The digits and minus signs at the cursor, read as a signed number whose
  // sign stands first; a number too long for 16 bits keeps its low bits.
  // From a minus sign after the start on, digits count for nothing.
  int16_t number() {
    const bool negative = pos < end && *pos == '-';
    if (negative) ++pos;
    uint32_t value = 0;
    while (pos < end && IsDigit(*pos)) value = value * 10 + static_cast<uint32_t>(*pos++ - '0');
    while (pos < end && (IsDigit(*pos) || *pos == '-')) ++pos;
    if (negative) value = 0u - value;
    return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF));
  }
  void skipWord() {
    while (pos < end && !IsLineWhite(*pos)) ++pos;
  }
  // Whether the line goes on with `word` at the cursor; steps over it.
  bool take(std::string_view word) {
    if (static_cast<size_t>(end - pos) < word.size() || std::memcmp(pos, word.data(), word.size()) != 0) return false;
    pos += word.size();
    return true;
  }

  // Reads the entries of the rest of the line into `list`.
  void readEntries(std::vector<NetNode>& list, size_t max) {
    skipWhite();
    while (pos < end && list.size() < max) {
      int16_t number = this->number();
      if (pos < end && *pos == ':') {
        ++pos;  // that was a zone
        number = this->number();
      }
      NetNode entry{net, number};
      if (pos < end && *pos == '/') {
        ++pos;
        net = number;
        entry = NetNode{net, this->number()};
      }
      if (pos < end && (*pos == '.' || *pos == '@')) skipWord();
      skipWhite();
      if (pos < end && !IsDigit(*pos)) return;  // garbage: the entry and the rest go
      if (!havePrevious || !(entry == previous)) list.push_back(entry);
      previous = entry;
      havePrevious = true;
    }
  }
};

}  // namespace

void ParseSeenByPath(std::string_view text, SeenByPath& lists) {
  lists.seenBy.clear();
  lists.path.clear();
  const char* const begin = text.data();
  const char* textEnd = begin + text.size();
  if (const void* nul = std::memchr(begin, '\0', text.size())) textEnd = static_cast<const char*>(nul);
  LineReader line;
  for (const char* start = begin; start < textEnd;) {
    const void* cr = std::memchr(start, '\r', static_cast<size_t>(textEnd - start));
    line.end = cr ? static_cast<const char*>(cr) : textEnd;
    line.pos = start;
    while (!line.atEnd() && (IsLineWhite(*line.pos) || *line.pos == '\x01')) ++line.pos;
    if (line.take("SEEN-BY:")) {
      line.readEntries(lists.seenBy, kSeenByReadMax);
    } else if (line.take("PATH:")) {
      line.havePrevious = false;
      line.readEntries(lists.path, kPathReadMax);
    } else {
      break;
    }
    if (!cr) break;
    start = line.end + 1;
  }
}

void AddUnseen(std::vector<NetNode>& list, NetNode entry, size_t room) {
  if (list.size() >= room) return;
  if (std::find(list.begin(), list.end(), entry) == list.end()) list.push_back(entry);
}

namespace {

bool NetNodeLess(const NetNode& a, const NetNode& b) { return a.net != b.net ? a.net < b.net : a.node < b.node; }

// Where the entry stands in the sorted list, or would stand.
std::vector<NetNode>::iterator PlaceOf(std::vector<NetNode>& list, NetNode entry) {
  return std::lower_bound(list.begin(), list.end(), entry, NetNodeLess);
}

}  // namespace

void SortSeenBy(std::vector<NetNode>& list) {
  // Entries that compare equal are the same entry, so an unstable sort
  // gives the same list; most lists arrive sorted already.
  if (!std::is_sorted(list.begin(), list.end(), NetNodeLess)) std::sort(list.begin(), list.end(), NetNodeLess);
}

int MergeLinksIntoSeenBy(SeenByPath& lists, const std::vector<NetAddress>& seen,
                         const NodeList& links, std::vector<uint16_t>& linkFlags,
                         uint16_t hasSeenBit, NetNode self) {
  // Sorted first, each entry added goes to its place: the list ends as
  // sorting it with the entries appended would leave it.
  std::vector<NetNode>& list = lists.seenBy;
  SortSeenBy(list);
  for (const NetAddress& address : seen) {
    const NetNode entry{address.net, address.node};
    if (list.size() >= kSeenByRoom) break;
    const auto at = PlaceOf(list, entry);
    if (at == list.end() || !(*at == entry)) list.insert(at, entry);
  }
  int added = 0;
  if (linkFlags.size() < links.size()) linkFlags.resize(links.size(), 0);
  for (size_t i = 0; i < links.size(); ++i) {
    const NetNode link{links[i].net, links[i].node};
    const auto at = PlaceOf(list, link);
    if (at != list.end() && *at == link) {
      linkFlags[i] |= hasSeenBit;
      continue;
    }
    if (list.size() < kSeenByRoom) list.insert(at, link);
    linkFlags[i] &= static_cast<uint16_t>(~hasSeenBit);
    ++added;
  }
  if ((lists.path.empty() || !(lists.path.back() == self)) && lists.path.size() < kPathRoom) {
    lists.path.push_back(self);
  }
  return added;
}

namespace {

// No net at all: the first entry of every line is written with its net.
constexpr long kNoCurrentNet = LONG_MIN;

// " -32768/-32768" at the most per entry, with a continuation before it.
constexpr size_t kLongestEntry = 14;

constexpr std::string_view kSeenByStart = "\r\nSEEN-BY:";
constexpr std::string_view kHiddenSeenBy = "\r\n\x01SEEN-BY:";
constexpr std::string_view kPathStart = "\r\n\x01PATH:";
constexpr std::string_view kTrailerEnd = "\r\n\r\n";

char* Put(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

// Writes the entries at `end`, which has room for them; gives the new end.
char* WriteEntries(char* end, const std::vector<NetNode>& list, int leftOutNet, std::string_view continuation) {
  size_t written = 0;
  long current = kNoCurrentNet;
  for (size_t i = 0; i < list.size(); ++i) {
    const NetNode& entry = list[i];
    if (leftOutNet != kNoAddress && entry.net == leftOutNet) continue;
    if (written > kSeenByLineChars) {
      if (i + 1 != list.size()) end = Put(end, continuation);
      written = 0;
      current = kNoCurrentNet;
    }
    char* const entryStart = end;
    *end++ = ' ';
    if (entry.net != current) {
      end = std::to_chars(end, end + 6, static_cast<int>(entry.net)).ptr;
      *end++ = '/';
      current = entry.net;
    }
    end = std::to_chars(end, end + 6, static_cast<int>(entry.node)).ptr;
    written += static_cast<size_t>(end - entryStart);
  }
  return end;
}

}  // namespace

std::string FormatSeenByPath(const SeenByPath& lists, int leftOutNet, bool hideSeenBy) {
  std::string out;
  FormatSeenByPath(lists, leftOutNet, hideSeenBy, out);
  return out;
}

void FormatSeenByPath(const SeenByPath& lists, int leftOutNet, bool hideSeenBy, std::string& out) {
  const std::string_view seenByContinued = hideSeenBy ? kHiddenSeenBy : kSeenByStart;
  // The room is made once and cut to what was written.
  const size_t room = kSeenByStart.size() + lists.seenBy.size() * (kLongestEntry + seenByContinued.size()) +
                      kPathStart.size() + lists.path.size() * (kLongestEntry + kPathStart.size()) +
                      kTrailerEnd.size();
  if (out.size() < room) out.resize(room);
  char* const begin = out.data();
  char* end = Put(begin, kSeenByStart);
  end = WriteEntries(end, lists.seenBy, leftOutNet, seenByContinued);
  end = Put(end, kPathStart);
  end = WriteEntries(end, lists.path, kNoAddress, kPathStart);
  end = Put(end, kTrailerEnd);
  out.resize(static_cast<size_t>(end - begin));
}

}  // namespace ek
