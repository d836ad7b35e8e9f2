/*
 * Checks the mapping between flavour characters and their names, packet letters and message
 * attribute bits, and the way back from attributes to a flavour.
 */
#include "outbound/flavour.h"

#include <gtest/gtest.h>

namespace ek {
namespace {

TEST(Flavour, NamesLettersAndAttributeBits) {
  struct Case {
    char flavour;
    const char* name;
    char packetLetter;
    uint16_t bit;
  };
  // Normal is 'F' but its packet letter is 'O'. Flavour 1 has the name and bit of crash yet keeps
  // its own value as packet letter. An unknown character gives an empty name and no bit.
  const Case cases[] = {
      {'F', "NORMAL", 'O', 0},      {'C', "CRASH", 'C', 0x0002}, {'H', "HOLD", 'H', 0x0200},
      {'D', "DIRECT", 'D', 0x0400}, {1, "CRASH", 1, 0x0002},     {'X', "", 'X', 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.flavour));
    EXPECT_EQ(FlavourName(c.flavour), c.name);
    EXPECT_EQ(PacketLetter(c.flavour), c.packetLetter);
    EXPECT_EQ(FlavourAttributeBit(c.flavour), c.bit);
  }
}

TEST(Flavour, FromAttributesTakesTheFirstRuleThatApplies) {
  EXPECT_EQ(FlavourFromAttributes(0x0000), 'F');
  // Bits that belong to no flavour are ignored, so 0x0101 is still normal.
  EXPECT_EQ(FlavourFromAttributes(0x0101), 'F');
  EXPECT_EQ(FlavourFromAttributes(0x0602), 'C');  // crash before hold and direct
  EXPECT_EQ(FlavourFromAttributes(0x0600), 'H');  // hold before direct
  EXPECT_EQ(FlavourFromAttributes(0x0400), 'D');
}

}  // namespace
}  // namespace ek
