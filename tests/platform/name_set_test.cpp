// The compact set of directory names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/format.h"
#include "platform/name_set.h"

namespace ek {
namespace {

std::string Found(const NameSet& s, std::string_view name) {
  auto f = s.find(name);
  return f ? std::string(*f) : "<none>";
}

TEST(NameSet, FindsWithoutCaseFirstSpellingInByteOrder) {
  NameSet s;
  for (const char* n : {"x.pkt", "X.PKT", "X.Pkt", "Areas.Bbs", "12.msg", "Long Name Of A Packet.Pkt",
                        "\xC4rger.txt"})
    s.add(n);
  s.add("X.PKT");  // held once
  EXPECT_EQ(s.size(), 7u);
  struct Case {
    const char* query;
    const char* expect;
  } cases[] = {
      {"x.pkt", "X.PKT"}, {"X.pKT", "X.PKT"}, {"AREAS.BBS", "Areas.Bbs"},
      {"12.MSG", "12.msg"}, {"12.ms", "<none>"}, {"2.msg", "<none>"}, {"", "<none>"},
      {"LONG NAME OF A PACKET.pkt", "Long Name Of A Packet.Pkt"}, {"Long Name Of A Packet.Pk", "<none>"},
      {"\xC4RGER.TXT", "\xC4rger.txt"}, {"\xE4rger.txt", "<none>"},  // only ASCII letters fold
  };
  for (const auto& c : cases) EXPECT_EQ(Found(s, c.query), c.expect) << c.query;
  // match() takes the spelling asked for first, when held.
  struct Match {
    const char* query;
    const char* expect;
    bool exact;
  } matches[] = {
      {"x.pkt", "x.pkt", true}, {"X.Pkt", "X.Pkt", true}, {"X.pKT", "X.PKT", false},
      {"areas.bbs", "Areas.Bbs", false}, {"12.msg", "12.msg", true}, {"2.msg", "<none>", false},
  };
  for (const auto& m : matches) {
    bool exact = !m.exact;
    auto f = s.match(m.query, exact);
    EXPECT_EQ(f ? std::string(*f) : "<none>", m.expect) << m.query;
    EXPECT_EQ(exact, m.exact) << m.query;
  }

  s.remove("X.PKT");
  s.remove("x.PKT");  // not held as spelt: nothing happens
  EXPECT_EQ(Found(s, "x.pkt"), "X.Pkt");
  s.remove("X.Pkt");
  EXPECT_EQ(Found(s, "x.pkt"), "x.pkt");
  s.remove("x.pkt");
  EXPECT_EQ(Found(s, "X.PKT"), "<none>");
  EXPECT_EQ(s.size(), 4u);
}

// A name match() found missing is added where it found room, and found
// afterwards, also when the set changed in between: the same name added,
// the table grown, or the set replaced by another of as many changes.
TEST(NameSet, NameAddedWhereMatchFoundItMissing) {
  auto names = [](const char* form, int from, int to) {
    std::vector<std::string> out;
    for (int i = from; i < to; ++i) out.push_back(Format(form, i));
    return out;
  };
  enum class Between { kNothing, kSameName, kGrowth, kReplaced };
  for (Between between : {Between::kNothing, Between::kSameName, Between::kGrowth, Between::kReplaced}) {
    // Several names, each missing from a table about half full.
    for (int k = 0; k < 20; ++k) {
      SCOPED_TRACE(Format("case %d, name %d", static_cast<int>(between), k));
      const std::string name = Format("%d.Msg", 1000 + k);
      NameSet s;
      std::vector<std::string> held = names("%d.Msg", 1, 8);
      for (const std::string& n : held) s.add(n);
      NameSet::Place place;
      bool exact = true;
      ASSERT_FALSE(s.match(name, exact, &place));
      switch (between) {
        case Between::kNothing: break;
        case Between::kSameName: s.add(name); break;
        case Between::kGrowth:
          for (const std::string& n : names("%d.MSG", 100, 200)) {
            s.add(n);
            held.push_back(n);
          }
          break;
        case Between::kReplaced: {
          NameSet other;
          held = names("Other%d.Pkt", 1, 8);
          for (const std::string& n : held) other.add(n);
          s = other;
          break;
        }
      }
      s.add(name, place);
      held.push_back(name);
      EXPECT_EQ(s.size(), held.size());
      for (const std::string& n : held) EXPECT_EQ(Found(s, n), n);
      EXPECT_TRUE(s.match(name, exact) && exact);
    }
  }
}

// Many names, removed and added again, as a directory of stored messages
// sees them: every name stays findable and the memory stays small.
TEST(NameSet, ManyNamesThroughGrowthAndRemovals) {
  NameSet s;
  constexpr int kNames = 20000;
  for (int i = 1; i <= kNames; ++i) s.add(std::to_string(i) + ".Msg");
  for (int i = 1; i <= kNames; i += 2) s.remove(std::to_string(i) + ".Msg");
  for (int i = 1; i <= kNames; i += 4) s.add(std::to_string(i) + ".MSG");
  for (int i = 1; i <= kNames; ++i) {
    const std::string q = std::to_string(i) + ".msg";
    const std::string expect = i % 2 == 0   ? std::to_string(i) + ".Msg"
                               : i % 4 == 1 ? std::to_string(i) + ".MSG"
                                            : "<none>";
    ASSERT_EQ(Found(s, q), expect) << q;
  }
  EXPECT_EQ(s.size(), static_cast<size_t>(kNames / 2 + kNames / 4));
  EXPECT_LT(s.bytesHeld(), static_cast<size_t>(kNames) * 32);
}

}  // namespace
}  // namespace ek
