/*
 * Drives the whole life of the seen-by trailer of a message. Text is parsed into the two lists of
 * a SeenByPath, links and this node are merged into those lists, and the lists are written out as
 * text again. The parse and merge tests compare lists through Show, so order and repeated entries
 * count. The last test closes the circle by parsing what the formatter wrote.
 */
#include "echo/seen_by.h"

#include <gtest/gtest.h>

#include <string>

namespace ek {
namespace {

// Keeps the list's order and its repeats, and prints the numbers signed: {{-1, 7}, {5, 5}} gives
// "-1/7 5/5". An empty list gives an empty string.
std::string Show(const std::vector<NetNode>& list) {
  std::string out;
  for (const NetNode& e : list) out += (out.empty() ? "" : " ") + std::to_string(e.net) + "/" + std::to_string(e.node);
  return out;
}

TEST(ParseSeenByPath, ReadsEntriesAsTheLinesGiveThem) {
  struct Case {
    const char* name;
    std::string text;
    const char* seenBy;
    const char* path;
  };
  // Numbers wrap at 16 bits: 65537 - 65536 leaves net 1 and 70000 - 65536 leaves node 4464. The
  // soft CR literal is split in two because the 3 would otherwise be read as part of the hex
  // escape. The NUL case gives the length 13 for its first line, so that the text really carries
  // on past the NUL.
  const Case cases[] = {
      {"a stray point ends the line and drops the entry before it",
       "SEEN-BY: 2:200/1 .5 300/4.1 7\r", "", ""},
      {"zones and points dropped, the net carries on", "SEEN-BY: 2:200/1 300/4.1 7\r",
       "200/1 300/4 300/7", ""},
      {"net carries over lines and into PATH", "SEEN-BY: 1/2 3\r\x01PATH: 4 5/6\r", "1/2 1/3",
       "1/4 5/6"},
      {"a repeated entry is left out; PATH starts afresh", "SEEN-BY: 1/2 1/2 3\rPATH: 1/3\r",
       "1/2 1/3", "1/3"},
      {"the first other line ends the parse", "SEEN-BY: 1/2\rhello\rSEEN-BY: 3/4\r", "1/2", ""},
      {"an empty line ends the parse", "SEEN-BY: 1/2\r\rPATH: 3/4\r", "1/2", ""},
      {"LF, blanks and ^A before the keyword", "SEEN-BY: 1/2\r\n \x01\tSEEN-BY: 3/4\r\n", "1/2 3/4", ""},
      {"soft CR is a space", "SEEN-BY: 1/2\x8D" "3\r", "1/2 1/3", ""},
      {"domains are skipped", "PATH: 1/2@fidonet 3\r", "", "1/2 1/3"},
      {"garbage after the keyword", "SEEN-BY: junk 1/2\rPATH: 5/6\r", "", "5/6"},
      {"no CR at the end", "SEEN-BY: 7/8", "7/8", ""},
      {"the text ends at its NUL", std::string("SEEN-BY: 1/2\r", 13) + '\0' + "SEEN-BY: 3/4\r", "1/2", ""},
      {"numbers keep their low 16 bits", "SEEN-BY: 65537/70000 3\r", "1/4464 1/3", ""},
      {"a minus sign only where an entry may begin", "SEEN-BY: -3/-4\rPATH: 1/2 -5/6\r", "-3/-4", ""},
      {"digits after a minus sign inside a number count for nothing", "SEEN-BY: 1/2-3 4-\r", "1/2 1/4", ""},
      {"lower case is no keyword", "seen-by: 1/2\r", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SeenByPath lists;
    lists.seenBy.push_back({9, 9});  // emptied first
    ParseSeenByPath(c.text, lists);
    EXPECT_EQ(Show(lists.seenBy), c.seenBy);
    EXPECT_EQ(Show(lists.path), c.path);
  }
}

// Offers 1000 SEEN-BY entries and 150 PATH entries. Once the SEEN-BY list is full the surplus is
// dropped, but the parse goes on, or PATH would come back empty.
TEST(ParseSeenByPath, StopsOneShortOfTheRoom) {
  std::string text;
  for (int line = 0; line < 100; ++line) {
    text += "SEEN-BY:";
    for (int node = 0; node < 10; ++node) text += " " + std::to_string(line + 1) + "/" + std::to_string(node);
    text += "\r";
  }
  text += "PATH:";
  for (int node = 0; node < 150; ++node) text += " 7/" + std::to_string(node);
  text += "\r";
  SeenByPath lists;
  ParseSeenByPath(text, lists);
  ASSERT_EQ(lists.seenBy.size(), kSeenByReadMax);
  // Each line holds ten nodes, so 50/8 is entry 49 * 10 + 9 = 499.
  EXPECT_EQ(lists.seenBy.back(), (NetNode{50, 8}));
  ASSERT_EQ(lists.path.size(), kPathReadMax);
  // Nodes start at 0, so 7/98 is the 99th entry.
  EXPECT_EQ(lists.path.back(), (NetNode{7, 98}));
}

// Input of one merge. flags runs parallel to links: flags[i] belongs to links[i], so both need the
// same length. seen starts with 2:5/5, the address whose net and node the tests also pass as this
// node.
struct MergeCase {
  SeenByPath lists;
  NodeList links;
  std::vector<uint16_t> flags;
  std::vector<NetAddress> seen{NetAddress{2, 5, 5, 0}};
};

// The mask 0x10 marks a link that has already seen the message. Link 1/2 is in SEEN-BY, so its
// 0x02 becomes 0x12; 1/3 keeps the mark it had; 1/4 is not listed, stays 0x02, is added and makes
// the result 1. This node joins both lists but is not counted, and SEEN-BY comes back sorted while
// PATH keeps its order.
TEST(MergeLinksIntoSeenBy, AddsThisNodeAndTheLinksThatHaveNotSeenIt) {
  MergeCase m;
  m.lists.seenBy = {{1, 3}, {1, 2}};
  m.lists.path = {{1, 2}};
  m.links = {{1, 1, 2, 0}, {1, 1, 3, 0}, {1, 1, 4, 0}};
  m.flags = {0x02, 0x12, 0x02};
  int added = MergeLinksIntoSeenBy(m.lists, m.seen, m.links, m.flags, 0x10, NetNode{5, 5});
  EXPECT_EQ(added, 1);
  EXPECT_EQ(Show(m.lists.seenBy), "1/2 1/3 1/4 5/5");
  EXPECT_EQ(Show(m.lists.path), "1/2 5/5");
  EXPECT_EQ(m.flags, (std::vector<uint16_t>{0x12, 0x12, 0x02}));

  // Merged again (this node already last in PATH): nothing new.
  EXPECT_EQ(MergeLinksIntoSeenBy(m.lists, m.seen, m.links, m.flags, 0x10, NetNode{5, 5}), 0);
  EXPECT_EQ(Show(m.lists.path), "1/2 5/5");
}

// The addresses in seen go into SEEN-BY before the links are looked up, so link 300/1 counts as
// having seen the message and nothing is added for it. Zones play no part in the lists: 2:5/5 and
// 1:5/5 give a single 5/5. Net -1 sorts first, where an unsigned compare would put it last as
// 65535.
TEST(MergeLinksIntoSeenBy, AddToSeenAddressesAndSignedSort) {
  MergeCase m;
  m.seen = {NetAddress{2, 5, 5, 0}, NetAddress{2, 300, 1, 0}, NetAddress{1, 5, 5, 0}};
  m.lists.seenBy = {{300, 2}, {-1, 7}};
  m.links = {{2, 300, 1, 0}};
  m.flags = {0x02};
  EXPECT_EQ(MergeLinksIntoSeenBy(m.lists, m.seen, m.links, m.flags, 0x10, NetNode{5, 5}), 0);
  EXPECT_EQ(Show(m.lists.seenBy), "-1/7 5/5 300/1 300/2");
  EXPECT_EQ(m.flags[0], 0x12);
}

// Reading leaves exactly one place free, and this node takes it. Both links then find no room in
// the list, yet they are counted and lose the 0x10 mark, so they still get the message.
TEST(MergeLinksIntoSeenBy, AFullListStaysAtItsRoomAndStillForwards) {
  MergeCase m;
  for (int i = 0; i < static_cast<int>(kSeenByReadMax); ++i) m.lists.seenBy.push_back({static_cast<int16_t>(100 + i), 1});
  m.links = {{1, 1, 2, 0}, {1, 1, 3, 0}};
  m.flags = {0x12, 0x12};
  int added = MergeLinksIntoSeenBy(m.lists, m.seen, m.links, m.flags, 0x10, NetNode{5, 5});
  EXPECT_EQ(added, 2);
  EXPECT_EQ(m.lists.seenBy.size(), kSeenByRoom);
  EXPECT_EQ(m.lists.seenBy.front(), (NetNode{5, 5}));  // this node is never the one left out
  EXPECT_EQ(m.flags, (std::vector<uint16_t>{0x02, 0x02}));
}

// A net is written only where it differs from the entry before: 100/1 and 100/5 become "100/1 5".
TEST(FormatSeenByPath, WritesTheLines) {
  SeenByPath lists;
  lists.seenBy = {{100, 1}, {100, 5}, {200, 3}};
  lists.path = {{200, 3}, {100, 1}};
  EXPECT_EQ(FormatSeenByPath(lists, kNoAddress, false),
            "\r\nSEEN-BY: 100/1 5 200/3\r\n\x01PATH: 200/3 100/1\r\n\r\n");
  // The net given here is left out of SEEN-BY but stays in PATH.
  EXPECT_EQ(FormatSeenByPath(lists, 100, false), "\r\nSEEN-BY: 200/3\r\n\x01PATH: 200/3 100/1\r\n\r\n");
  // Empty lists still produce both keywords.
  EXPECT_EQ(FormatSeenByPath(SeenByPath{}, kNoAddress, true), "\r\nSEEN-BY:\r\n\x01PATH:\r\n\r\n");
}

TEST(FormatSeenByPath, ContinuesLongLinesAndKeepsTheLastEntryOnItsLine) {
  SeenByPath lists;
  for (int16_t node = 1001; node <= 1021; ++node) lists.seenBy.push_back({1000, node});
  lists.path = lists.seenBy;
  // One entry with its net takes 10 characters and nine bare nodes take 5 each, which makes 55.
  const std::string entries =
      " 1000/1001 1002 1003 1004 1005 1006 1007 1008 1009 1010";  // 55 characters
  // Entry 21 is due for a new line and so repeats its net, but being the last it stays on this
  // one: 55 + 10 = 65 characters.
  const std::string rest = " 1000/1011 1012 1013 1014 1015 1016 1017 1018 1019 1020 1000/1021";
  EXPECT_EQ(FormatSeenByPath(lists, kNoAddress, false),
            "\r\nSEEN-BY:" + entries + "\r\nSEEN-BY:" + rest + "\r\n\x01PATH:" + entries +
                "\r\n\x01PATH:" + rest + "\r\n\r\n");
  // The flag puts ^A before continued SEEN-BY lines only; the first one stays plain.
  EXPECT_EQ(FormatSeenByPath(lists, kNoAddress, true),
            "\r\nSEEN-BY:" + entries + "\r\n\x01SEEN-BY:" + rest + "\r\n\x01PATH:" + entries +
                "\r\n\x01PATH:" + rest + "\r\n\r\n");
}

// Several hundred entries in as many nets need far more than 4 KB of
// trailer: every entry is written and reads back as it was.
TEST(FormatSeenByPath, HundredsOfNetsAreWrittenWhole) {
  SeenByPath lists;
  for (int i = 0; i < static_cast<int>(kSeenByRoom); ++i) {
    // A new net in each entry rules out the short form, so each takes the full 12 characters. The
    // factor 37 keeps the largest net, 10000 + 37 * 499 = 28463, inside int16_t.
    lists.seenBy.push_back({static_cast<int16_t>(10000 + 37 * i), static_cast<int16_t>(30000 - i)});
  }
  for (int i = 0; i < static_cast<int>(kPathRoom); ++i) {
    lists.path.push_back({static_cast<int16_t>(20000 + i), static_cast<int16_t>(i)});
  }
  std::string trailer = FormatSeenByPath(lists, kNoAddress, true);
  EXPECT_GT(trailer.size(), 4096u);
  size_t lineStart = 0;
  for (size_t cr = trailer.find('\r'); cr != std::string::npos; cr = trailer.find('\r', cr + 1)) {
    EXPECT_LE(cr - lineStart, 80u) << trailer.substr(lineStart, cr - lineStart);
    // Steps over the CR and its LF, so the measured width holds neither.
    lineStart = cr + 2;
  }
  SeenByPath back;
  // The leading CR LF has to go, because an empty line ends the parse.
  ParseSeenByPath(std::string_view(trailer).substr(2), back);
  // Reading keeps one entry free of the room.
  lists.seenBy.pop_back();
  lists.path.pop_back();
  EXPECT_EQ(back.seenBy, lists.seenBy);
  EXPECT_EQ(back.path, lists.path);
}

}  // namespace
}  // namespace ek
