#include "inbound/archive_type.h"

#include <gtest/gtest.h>

#include "config/config.h"

namespace ek {
namespace {

// A 29-byte head with the given bytes at the given offset, the rest blanks.
std::string Head(size_t offset, std::string_view bytes) {
  std::string head(kArchiveHeadSize, ' ');
  head.replace(offset, bytes.size(), bytes);
  return head;
}

TEST(RecogniseArchiveTest, TypesFromTheirHeads) {
  const std::string zooSignature("\xDC\xA7\xC4\xFD", 4);
  struct Case {
    std::string head;
    int type;
  };
  const std::vector<Case> cases = {
      {Head(2, "-lh0-"), kArcLharc},
      {Head(2, "-lh1-"), kArcLharc},
      {Head(2, "-lh5-"), kArcLha},
      {Head(2, "-lh4-"), kArcLha},
      {Head(0, "\x60\xEA"), kArcArj},
      {Head(0, "\x1A\x08"), kArcArc},
      {Head(0, "ZOO 2.10 Archive.\x1A").replace(20, 4, zooSignature), kArcZoo},
      {Head(0, std::string_view("PK\x03\x04", 4)), kArcZip},
      // The tests run in order: an LHA method wins over an ARJ or ARC mark.
      {Head(0, "\x60\xEA-lh5-"), kArcLha},
      {Head(0, "\x1A").replace(20, 4, zooSignature), kArcArc},
      {Head(2, "-lh6-"), -1},
      {Head(0, std::string_view("PK\x05\x06", 4)), -1},  // an empty ZIP: no member
      {Head(0, "\x60\xEB"), -1},
      {std::string(kArchiveHeadSize, '\0'), -1},
  };
  for (const Case& c : cases) EXPECT_EQ(RecogniseArchive(c.head), c.type) << c.head;
  EXPECT_EQ(RecogniseArchive(std::string_view("PK\x03\x04", 4)), -1);  // too short to tell
}

TEST(RecogniseArchiveTest, TypeNames) {
  EXPECT_EQ(ArchiveTypeName(kArcArc), "ARC");
  EXPECT_EQ(ArchiveTypeName(kArcZoo), "ZOO");
  EXPECT_EQ(ArchiveTypeName(kArcZip), "ZIP");
  EXPECT_EQ(ArchiveTypeName(kArcLharc), "LHARC");
  EXPECT_EQ(ArchiveTypeName(kArcLha), "LHA");
  EXPECT_EQ(ArchiveTypeName(kArcArj), "ARJ");
}

}  // namespace
}  // namespace ek
