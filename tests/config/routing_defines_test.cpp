#include "config/routing_defines.h"

#include <gtest/gtest.h>

namespace ek {
namespace {

struct DefineCase {
  const char* line;
  std::vector<RoutingDefine> defines;
  const char* expected;
};

TEST(SubstituteDefines, WordsAndParentheses) {
  const DefineCase cases[] = {
      {"route hold hub 1:105/all\n", {{"hub", "1:105/0"}}, " route hold 1:105/0 1:105/all\n"},
      // The bare name only as a whole word; in parentheses also inside a word.
      {"send crash hubby 2:(net)/1\n", {{"hub", "1:105/0"}, {"net", "250"}},
       " send crash hubby 2:250/1\n"},
      {"send crash x x\n", {{"x", "1:2/3"}}, " send crash 1:2/3 1:2/3\n"},
      // Defines referring to each other: one pass each, in the order defined.
      {"a\n", {{"a", "b"}, {"b", "a"}}, " a\n"},
      {"b\n", {{"a", "b"}, {"b", "a"}}, " a\n"},
      // A value that is its own name changes nothing and stops.
      {"x (x)\n", {{"x", "x"}}, " x x\n"},
      {"(x)\n", {{"x", "(x)"}}, " (x)\n"},
      {"no line feed", {{"no", "yes"}}, " yes line feed\n"},
      {"\n", {{"a", "b"}}, " \n"},
  };
  for (const DefineCase& c : cases) {
    std::string line = c.line;
    SubstituteDefines(line, kDefineLineLimit, c.defines);
    EXPECT_EQ(line, c.expected) << c.line;
  }
}

TEST(SubstituteDefines, SelfReferenceStopsAtTheLimit) {
  std::string words = "x y\n";
  SubstituteDefines(words, kDefineLineLimit, {{"x", "x x"}, {"y", "never"}});
  EXPECT_LE(words.size(), kDefineLineLimit);
  EXPECT_GT(words.size(), kDefineLineLimit - 4);
  EXPECT_EQ(words.back(), '\n');
  EXPECT_EQ(words.find("never"), std::string::npos);  // nothing after the stop
  // Self-reference through parentheses, growing by one character each time.
  std::string line = "(x)\n";
  SubstituteDefines(line, 100, {{"x", "a(x)"}});
  EXPECT_LE(line.size(), 100u);
  EXPECT_GT(line.size(), 90u);
  EXPECT_EQ(line.back(), '\n');
}

TEST(SubstituteDefines, LengthTestStopsAllLaterSubstitution) {
  std::string value(40, 'v');
  std::string line = "a b\n";
  // " a b " is 5 long; replacing a would make it 44 > 20, so b stays too.
  SubstituteDefines(line, 20, {{"a", value}, {"b", "c"}});
  EXPECT_EQ(line, " a b\n");
}

}  // namespace
}  // namespace ek
