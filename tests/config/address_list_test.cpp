#include "config/address_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fault_host.h"

namespace ek {
namespace {

// Primary zone 2, main address 2:250/10.
Config Defaults() {
  Config cfg;
  cfg.primaryZone = 2;
  cfg.mainAddress = NetAddress{2, 250, 10, 0};
  return cfg;
}

std::string Show(const NodeList& list) {
  std::string out;
  for (const NetAddress& a : list) {
    if (!out.empty()) out += ' ';
    out += std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" + std::to_string(a.node);
  }
  return out;
}

struct ListCase {
  const char* text;
  const char* expected;  // entries as z:n/n separated by blanks
};

TEST(ParseAddressList, CompletesPartialAddressesFromDefaults) {
  const ListCase cases[] = {
      {"1:2/3 4 5/6 7:8/9", "1:2/3 1:2/4 1:5/6 7:8/9"},
      {"33", "2:250/33"},
      {"3/4", "2:3/4"},
      {"1:2/3.4", "1:2/3"},               // the point is dropped
      {".5", "2:250/10"},                 // a point alone is the main node
      {"0:5/6", "2:5/6"},                 // written zone 0 keeps the current zone
      {"1:2/3,1:2/4", "1:2/3"},           // a comma ends the list
      {"1: 1:2/4", "1:250/10"},           // a zone alone ends the list
      {"1:", "1:250/10"},
      {"1:2/3@fidonet", "1:2/3"},         // domain as the only item
      {"1:2/3@fidonet 4", "1:2/3 1:2/4"}, // domain before another item
      {"5 1:2/3.4@fidonet", "2:250/5 1:2/3"},
      {"1:2/-99", "1:2/-99"},
      {"  \t 7 8  ", "2:250/7 2:250/8"},
      {"7\r\n", "2:250/7"},
      {"", ""},
      {"   ", ""},
  };
  const Config cfg = Defaults();
  for (const ListCase& c : cases) {
    EXPECT_EQ(Show(ParseAddressList(cfg, c.text)), c.expected) << c.text;
  }
}

TEST(ParseAddressList, DefaultsAreTakenAtTheCall) {
  Config cfg;  // before any primary_zone or address line: all zero
  EXPECT_EQ(Show(ParseAddressList(cfg, "5")), "0:0/5");
  cfg.primaryZone = 3;
  cfg.mainAddress = NetAddress{3, 7, 1, 0};
  EXPECT_EQ(Show(ParseAddressList(cfg, "5 6/4")), "3:7/5 3:6/4");
}

TEST(ParseAddressList, StopsAt256Entries) {
  std::string text;
  for (int i = 1; i <= 300; ++i) text += std::to_string(i) + " ";
  NodeList list = ParseAddressList(Defaults(), text);
  ASSERT_EQ(list.size(), kParseListSize);
  EXPECT_EQ(list.back().node, 256);
}

TEST(ParseNodePatterns, ReadsPatternsWithAllNumbers) {
  const ListCase cases[] = {
      {"1:2/3 4 5/6", "1:2/3 1:2/4 1:5/6"},
      {"1:-99", "1:-99/0"},        // zone and net without node give node 0
      {"1:2/-99", "1:2/-99"},
      {"2 -99", "2:250/2 2:250/-99"},
      {"-99", ""},                 // must begin with a digit
      {"0:1/2", "0:1/2"},          // a written zone 0 is taken
      {"3:4 5", "3:4/0 3:4/5"},
      {"3:4xyz 5", "3:4/0 3:4/5"}, // the rest of a zone:net word is skipped
      {"", ""},
      {"  7", "2:250/7"},
  };
  const Config cfg = Defaults();
  for (const ListCase& c : cases) {
    EXPECT_EQ(Show(ParseNodePatterns(cfg, c.text)), c.expected) << c.text;
  }
}

TEST(ParseNodePatterns, UnusableCharacterEndsTheList) {
  // A point, a comma or a domain cannot be read as a pattern: the entry
  // holding it ends the list and only the entries before it are returned.
  const ListCase cases[] = {
      {"1:2/3 1:2/4.5 6", "1:2/3"},
      {"1:2/3,1:2/4", ""},
      {"4 5 .6", "2:250/4 2:250/5"},
      {"1:2/3@fidonet", ""},
      {"7 x", "2:250/7"},
  };
  const Config cfg = Defaults();
  for (const ListCase& c : cases) {
    EXPECT_EQ(Show(ParseNodePatterns(cfg, c.text)), c.expected) << c.text;
  }
}

TEST(ParseNodePatterns, StopsAt256Entries) {
  std::string text;
  for (int i = 1; i <= 300; ++i) text += std::to_string(i) + " ";
  std::vector<NodePattern> list = ParseNodePatterns(Defaults(), text);
  ASSERT_EQ(list.size(), kParseListSize);
  EXPECT_EQ(list.back().node, 256);
}

TEST(CheckAllWords, ReplacesAllAndRefusesOtherWords) {
  struct Case {
    const char* in;
    bool pollAttachOrGet;
    int result;
    const char* out;      // the text afterwards
    const char* console;  // what was printed
  } cases[] = {
      {"1:2/all 1:all", false, 0, "1:2/-99 1:-99", ""},
      {"1:2/3 4 5/6", false, 0, "1:2/3 4 5/6", ""},
      {"", false, 0, "", ""},
      {"1:2/abc", false, -1, "1:2/abc", "Entry symbol not known in line #7 of routing file.\n"},
      {"1:al", false, -1, "1:al", "Entry symbol not known in line #7 of routing file.\n"},
      {"1:2/all", true, -1, "1:2/all",
       "'ALL' directive in line #7 of routing file not allowed in POLL, ATTACH or GET.\n"},
      {"1:2/3", true, 0, "1:2/3", ""},
  };
  for (const Case& c : cases) {
    FaultHost host;
    std::string text = c.in;
    EXPECT_EQ(CheckAllWords(host, text, 7, c.pollAttachOrGet), c.result) << c.in;
    EXPECT_EQ(text, c.out) << c.in;
    EXPECT_EQ(host.console(), c.console) << c.in;
  }
}

TEST(CheckAllWords, ExpandedTextReadsAsPatterns) {
  FaultHost host;
  std::string text = "1:2/all 3:all";
  ASSERT_EQ(CheckAllWords(host, text, 1, false), 0);
  EXPECT_EQ(Show(ParseNodePatterns(Defaults(), text)), "1:2/-99 3:-99/0");
}

}  // namespace
}  // namespace ek
