#include "outbound/flavour.h"

namespace ek {

// Not built yet: every flavour has the empty name.
std::string_view FlavourName(char) { return ""; }

// Not built yet: always normal.
char FlavourFromAttributes(uint16_t) { return kFlavourNormal; }

// Not built yet: no bit.
uint16_t FlavourAttributeBit(char) { return 0; }

// Not built yet: no letter.
char PacketLetter(char) { return 0; }

}  // namespace ek
