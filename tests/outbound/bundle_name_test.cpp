/*
 * Checks the two parts of a bundle's name that are computed: the stem, from our address and the
 * destination's, and the sequence character that follows a given one.
 */
#include "outbound/bundle_name.h"

#include <gtest/gtest.h>

namespace ek {
namespace {

TEST(BundleName, StemIsTheDifferenceOfNetAndNodeInSixteenBits) {
  struct Case {
    NetAddress own, destination;
    const char* stem;
  };
  // Own minus destination, net first and then node, four hex digits each. For 2:5000/1 the net
  // gives 250 - 5000 = -4750, which is ed72 in sixteen bits, and the node 10 - 1 = 9.
  const Case cases[] = {
      {{1, 105, 6, 0}, {1, 105, 10, 0}, "0000fffc"},
      {{1, 105, 6, 0}, {1, 104, 6, 0}, "00010000"},
      {{2, 250, 10, 0}, {2, 250, 10, 0}, "00000000"},
      {{2, 250, 10, 0}, {2, 5000, 1, 0}, "ed720009"},
      {{2, 32767, 0, 0}, {2, -32768, 0, 0}, "ffff0000"},
  };
  for (const Case& c : cases) EXPECT_EQ(BundleStem(c.own, c.destination), c.stem);
}

TEST(BundleName, SequenceCharacterAfterNineAndZ) {
  struct Case {
    char current;
    bool newArchiveExt;
    char next;
  };
  // Without newArchiveExt the digits wrap from 9 to 0, and a letter also goes back to 0. With it,
  // 9 goes on to A, and only Z wraps.
  const Case cases[] = {
      {'0', false, '1'}, {'8', false, '9'}, {'9', false, '0'}, {'A', false, '0'},
      {'0', true, '1'},  {'9', true, 'A'},  {'A', true, 'B'},  {'Y', true, 'Z'},
      {'Z', true, '0'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NextSequenceCharacter(c.current, c.newArchiveExt), c.next)
        << c.current << (c.newArchiveExt ? " new_archive_ext" : "");
  }
}

}  // namespace
}  // namespace ek
