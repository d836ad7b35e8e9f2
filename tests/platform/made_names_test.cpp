#include "platform/made_names.h"

#include <gtest/gtest.h>

#include <string>

namespace ek {
namespace {

// A kept name answers once, for its own watch only; forgetting it, a
// newer name taking its place, or a name too long to keep means the notice
// is looked up in the listing after all.
TEST(MadeNames, ANameIsTakenOnceForItsOwnWatch) {
  MadeNames made;
  made.note(3, "1.MSG");
  EXPECT_FALSE(made.take(4, "1.MSG"));
  EXPECT_FALSE(made.take(3, "1.msg"));
  EXPECT_TRUE(made.take(3, "1.MSG"));
  EXPECT_FALSE(made.take(3, "1.MSG"));

  made.note(3, "2.MSG");
  made.forget(3, "2.MSG");
  EXPECT_FALSE(made.take(3, "2.MSG"));

  made.note(-1, "3.MSG");
  EXPECT_FALSE(made.take(-1, "3.MSG"));
  const std::string longName(27, 'L');
  made.note(3, longName);
  EXPECT_FALSE(made.take(3, longName));
}

TEST(MadeNames, TheOldestNameGivesWayAndClearForgetsAll) {
  MadeNames made;
  for (int n = 1; n <= 5; ++n) made.note(7, std::to_string(n) + ".MSG");
  EXPECT_FALSE(made.take(7, "1.MSG"));
  for (int n = 2; n <= 5; ++n) EXPECT_TRUE(made.take(7, std::to_string(n) + ".MSG")) << n;

  made.note(7, "6.MSG");
  made.clear();
  EXPECT_FALSE(made.take(7, "6.MSG"));
}

}  // namespace
}  // namespace ek
