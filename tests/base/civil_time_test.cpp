/*
 * Checks seconds counted from 1970; 1980 is 3652 days on, ten years with two leap days, hence
 * 315532800.
 */
#include "base/civil_time.h"

#include <gtest/gtest.h>

namespace ek {
namespace {

TEST(SecondsSince1970, CountsCalendarDaysWithLeapYears) {
  EXPECT_EQ(SecondsSince1970(1970, 1, 1, 0, 0, 0), 0);
  EXPECT_EQ(SecondsSince1970(2000, 3, 1, 0, 0, 0), 951868800);
  EXPECT_EQ(SecondsSince1970(2026, 7, 4, 9, 5, 2), 1783155902);
  EXPECT_EQ(SecondsSince1970(1980, 1, 1, 0, 0, 0), 315532800);
}

}  // namespace
}  // namespace ek
