/*
 * Maps flavour codes to names, message attribute bits and packet letters, and attribute bits back
 * to a flavour. Express does not survive the round trip: it sets the crash bit, which reads back
 * as 'C'.
 */
#include "outbound/flavour.h"

#include "msgbase/msg_header.h"

namespace ek {

std::string_view FlavourName(char flavour) {
  switch (flavour) {
    case kFlavourNormal: return "NORMAL";
    case kFlavourCrash: return "CRASH";
    case kFlavourHold: return "HOLD";
    case kFlavourDirect: return "DIRECT";
    case kFlavourExpress: return "CRASH";
    default: return "";
  }
}

char FlavourFromAttributes(uint16_t attribute) {
  // With both crash and hold set, 0x0202, this first test wins and gives 'C'.
  if (attribute & kMsgCrash) return kFlavourCrash;
  if (attribute & kMsgHoldForPickup) return kFlavourHold;
  if (attribute & kMsgBit10) return kFlavourDirect;
  return kFlavourNormal;
}

uint16_t FlavourAttributeBit(char flavour) {
  switch (flavour) {
    case kFlavourCrash:
    case kFlavourExpress: return kMsgCrash;
    case kFlavourHold: return kMsgHoldForPickup;
    case kFlavourDirect: return kMsgBit10;
    default: return 0;
  }
}

char PacketLetter(char flavour) { return flavour == kFlavourNormal ? 'O' : flavour; }

}  // namespace ek
