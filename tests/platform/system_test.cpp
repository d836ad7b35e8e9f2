// Clock, environment and system figures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "platform/host_fixture.h"

namespace ek {
namespace {

TEST_F(PlatformHostTest, ClockReadingsAgree) {
  LocalTime t = host.now();
  time_t s = static_cast<time_t>(host.secondsSince1970());
  struct tm tm {};
  localtime_r(&s, &tm);
  // Both readings name the same day unless midnight passed between them.
  if (tm.tm_hour == t.hour) {
    // struct tm counts years from 1900 and months from 0, while LocalTime holds the calendar year
    // and months from 1; weekdays start at 0 for Sunday in both.
    EXPECT_EQ(tm.tm_year + 1900, t.year);
    EXPECT_EQ(tm.tm_mon + 1, t.month);
    EXPECT_EQ(tm.tm_mday, t.day);
    EXPECT_EQ(tm.tm_wday, t.weekday);
  }
  EXPECT_GE(t.hundredths, 0);
  EXPECT_LT(t.hundredths, 100);
  EXPECT_GT(host.secondsSince1970(), 1600000000);
}

TEST_F(PlatformHostTest, EnvironmentDiskAndMemory) {
  ::setenv("EK_TEST_VALUE", "C:\\Fido", 1);
  EXPECT_EQ(host.getEnv("EK_TEST_VALUE"), std::optional<std::string>("C:\\Fido"));
  ::unsetenv("EK_TEST_VALUE");
  // A variable that is not set must give no value at all, which a caller can tell from one set to
  // an empty string.
  EXPECT_EQ(host.getEnv("EK_TEST_VALUE"), std::nullopt);
  EXPECT_GT(host.freeDiskSpace(), 0u);
  EXPECT_GT(host.availableMemory(), 0u);
}

TEST_F(PlatformHostTest, LastErrorTextNamesTheFailure) {
  EXPECT_FALSE(host.open("C:\\missing.cfg", OpenMode::Read));
  EXPECT_EQ(host.lastErrorText(), "No such file or directory");
  // The file exists as "a", so creating "A" fails on the case variant, and the text must change
  // from that of the earlier failure.
  writeNew("C:\\a", "a");
  EXPECT_FALSE(host.open("C:\\A", OpenMode::CreateNew));
  EXPECT_EQ(host.lastErrorText(), "File exists");
}

}  // namespace
}  // namespace ek
