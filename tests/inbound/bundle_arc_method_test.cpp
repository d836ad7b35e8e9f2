/*
 * Checks the search for the highest compression method among the members of an ARC archive. The
 * archives are built in memory, written to a scratch file and walked header by header from the
 * head already read.
 */
#include "inbound/arc_method.h"

#include <gtest/gtest.h>

#include "inbound/bundle_test_support.h"
#include "platform/posix_host.h"
#include "support/scratch_dir.h"

namespace ek {
namespace {

using test::ArcHeader;

// The first 29 bytes are read here, so HighestArcMethod gets the head together with a file
// positioned just behind it.
int HighestIn(const std::string& archive) {
  ScratchDir scratch;
  scratch.writeFile("a.arc", archive);
  PosixHost host;
  auto file = host.open(scratch.path("a.arc"), OpenMode::Read);
  EXPECT_TRUE(file);
  std::string head(29, '\0');
  // A failed read returns a negative count, which becomes an empty head; a short file gives a
  // short one.
  head.resize(static_cast<size_t>(std::max(0L, file->read(head.data(), head.size()))));
  return HighestArcMethod(*file, head);
}

TEST(HighestArcMethodTest, WalksTheMembers) {
  const std::string end("\x1A\0", 2);
  struct Case {
    const char* label;
    std::string archive;
    int highest;
  };
  // The size in each header must match the data behind it, as the next header is looked for there:
  // 5 for "12345". A size past the end stops the walk but keeps the method seen so far.
  const std::vector<Case> cases = {
      {"methods 2 and 8", ArcHeader(2, "A.PKT", 5) + "12345" + ArcHeader(8, "B.PKT", 3) + "xyz" + end, 8},
      {"highest first", ArcHeader(9, "A.PKT", 2) + "ab" + ArcHeader(3, "B.PKT", 0) + end, 9},
      {"method byte unsigned", ArcHeader(200, "A.PKT", 0) + end, 200},
      {"end marker first", end + std::string(27, '\0'), 0},
      {"members after the end marker are not read",
       ArcHeader(2, "A.PKT", 1) + "a" + end + ArcHeader(9, "B.PKT", 1) + "b", 2},
      {"no end marker", ArcHeader(3, "A.PKT", 4) + "abcd" + ArcHeader(5, "B.PKT", 1) + "b", 5},
      {"size beyond the end", ArcHeader(4, "A.PKT", 0xFFFFFFF0u) + "abc", 4},
      {"cut header still shows its method", ArcHeader(2, "A.PKT", 1) + "a" + "\x1A\x07", 7},
  };
  for (const Case& c : cases) EXPECT_EQ(HighestIn(c.archive), c.highest) << c.label;
}

}  // namespace
}  // namespace ek
