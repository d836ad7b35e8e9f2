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

struct LineReader {
  std::string_view text;
  size_t pos = 0;
  size_t end = 0;  // the line's CR or the end of the text

  bool atEnd() const { return pos >= end; }
  char peek() const { return text[pos]; }
  void skipWhite() {
    while (!atEnd() && IsLineWhite(peek())) ++pos;
  }
  // The digits and minus signs at the cursor, read as a signed number whose
  // sign stands first; a number too long for 16 bits keeps its low bits.
  int16_t number() {
    size_t start = pos;
    while (!atEnd() && (IsDigit(peek()) || peek() == '-')) ++pos;
    size_t k = start;
    bool negative = k < pos && text[k] == '-';
    if (negative) ++k;
    uint32_t value = 0;
    for (; k < pos && IsDigit(text[k]); ++k) value = value * 10 + static_cast<uint32_t>(text[k] - '0');
    if (negative) value = 0u - value;
    return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF));
  }
  void skipWord() {
    while (!atEnd() && !IsLineWhite(peek())) ++pos;
  }
};

bool StartsWith(std::string_view text, size_t at, std::string_view word) {
  return text.size() - at >= word.size() && text.compare(at, word.size(), word) == 0;
}

// Reads the entries of one line into `list`; `net` is the current net,
// `previous` the entry read last (none when `havePrevious` is false).
void ReadEntries(LineReader& line, std::vector<NetNode>& list, size_t max, int16_t& net,
                 NetNode& previous, bool& havePrevious) {
  line.skipWhite();
  while (!line.atEnd() && list.size() < max) {
    int16_t number = line.number();
    if (!line.atEnd() && line.peek() == ':') {
      ++line.pos;  // that was a zone
      number = line.number();
    }
    NetNode entry{net, number};
    if (!line.atEnd() && line.peek() == '/') {
      ++line.pos;
      net = number;
      entry = NetNode{net, line.number()};
    }
    if (!line.atEnd() && (line.peek() == '.' || line.peek() == '@')) line.skipWord();
    line.skipWhite();
    if (!line.atEnd() && !IsDigit(line.peek())) return;  // garbage: the entry and the rest go
    if (!havePrevious || !(entry == previous)) list.push_back(entry);
    previous = entry;
    havePrevious = true;
  }
}

}  // namespace

void ParseSeenByPath(std::string_view text, SeenByPath& lists) {
  lists.seenBy.clear();
  lists.path.clear();
  if (const void* nul = std::memchr(text.data(), '\0', text.size())) {
    text = text.substr(0, static_cast<size_t>(static_cast<const char*>(nul) - text.data()));
  }
  int16_t net = 0;
  NetNode previous;
  bool havePrevious = false;
  LineReader line{text};
  size_t start = 0;
  while (start < text.size()) {
    size_t cr = text.find('\r', start);
    line.end = cr == std::string_view::npos ? text.size() : cr;
    line.pos = start;
    while (!line.atEnd() && (IsLineWhite(line.peek()) || line.peek() == '\x01')) ++line.pos;
    if (StartsWith(text.substr(0, line.end), line.pos, "SEEN-BY:")) {
      line.pos += 8;
      ReadEntries(line, lists.seenBy, kSeenByReadMax, net, previous, havePrevious);
    } else if (StartsWith(text.substr(0, line.end), line.pos, "PATH:")) {
      line.pos += 5;
      havePrevious = false;
      ReadEntries(line, lists.path, kPathReadMax, net, previous, havePrevious);
    } else {
      break;
    }
    if (cr == std::string_view::npos) break;
    start = cr + 1;
  }
}

void AddUnseen(std::vector<NetNode>& list, NetNode entry, size_t room) {
  if (list.size() >= room) return;
  if (std::find(list.begin(), list.end(), entry) == list.end()) list.push_back(entry);
}

void SortSeenBy(std::vector<NetNode>& list) {
  // Entries that compare equal are the same entry, so an unstable sort
  // gives the same list; most lists arrive sorted already.
  auto less = [](const NetNode& a, const NetNode& b) {
    return a.net != b.net ? a.net < b.net : a.node < b.node;
  };
  if (!std::is_sorted(list.begin(), list.end(), less)) std::sort(list.begin(), list.end(), less);
}

int MergeLinksIntoSeenBy(SeenByPath& lists, const std::vector<NetAddress>& seen,
                         const NodeList& links, std::vector<uint16_t>& linkFlags,
                         uint16_t hasSeenBit, NetNode self) {
  int added = 0;
  for (const NetAddress& address : seen) AddUnseen(lists.seenBy, NetNode{address.net, address.node}, kSeenByRoom);
  if (linkFlags.size() < links.size()) linkFlags.resize(links.size(), 0);
  for (size_t i = 0; i < links.size(); ++i) {
    NetNode link{links[i].net, links[i].node};
    if (std::find(lists.seenBy.begin(), lists.seenBy.end(), link) != lists.seenBy.end()) {
      linkFlags[i] |= hasSeenBit;
      continue;
    }
    if (lists.seenBy.size() < kSeenByRoom) lists.seenBy.push_back(link);
    linkFlags[i] &= static_cast<uint16_t>(~hasSeenBit);
    ++added;
  }
  if ((lists.path.empty() || !(lists.path.back() == self)) && lists.path.size() < kPathRoom) {
    lists.path.push_back(self);
  }
  SortSeenBy(lists.seenBy);
  return added;
}

namespace {

// No net at all: the first entry of every line is written with its net.
constexpr long kNoCurrentNet = LONG_MIN;

void WriteEntries(std::string& out, const std::vector<NetNode>& list, int leftOutNet,
                  std::string_view continuation) {
  // " -32768/-32768" at the most per entry, with a continuation before it:
  // the room is made once and cut to what was written.
  constexpr size_t kLongestEntry = 14;
  const size_t start = out.size();
  out.resize(start + list.size() * (kLongestEntry + continuation.size()));
  char* const begin = out.data();
  char* end = begin + start;
  size_t written = 0;
  long current = kNoCurrentNet;
  for (size_t i = 0; i < list.size(); ++i) {
    const NetNode& entry = list[i];
    if (leftOutNet != kNoAddress && entry.net == leftOutNet) continue;
    if (written > kSeenByLineChars) {
      if (i + 1 != list.size()) {
        std::memcpy(end, continuation.data(), continuation.size());
        end += continuation.size();
      }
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
  out.resize(static_cast<size_t>(end - begin));
}

}  // namespace

std::string FormatSeenByPath(const SeenByPath& lists, int leftOutNet, bool hideSeenBy) {
  std::string out;
  FormatSeenByPath(lists, leftOutNet, hideSeenBy, out);
  return out;
}

void FormatSeenByPath(const SeenByPath& lists, int leftOutNet, bool hideSeenBy, std::string& out) {
  out.clear();
  out.reserve(64 + 8 * (lists.seenBy.size() + lists.path.size()));
  out += "\r\nSEEN-BY:";
  WriteEntries(out, lists.seenBy, leftOutNet, hideSeenBy ? "\r\n\x01SEEN-BY:" : "\r\nSEEN-BY:");
  out += "\r\n\x01PATH:";
  WriteEntries(out, lists.path, kNoAddress, "\r\n\x01PATH:");
  out += "\r\n\r\n";
}

}  // namespace ek
