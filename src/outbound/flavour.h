// Outbound flavours: how urgently, and by whom, the mailer delivers a file.
#pragma once

#include <cstdint>
#include <string_view>

namespace ek {

// A flavour is an 8-bit code.
constexpr char kFlavourNormal = 'F';
constexpr char kFlavourCrash = 'C';
constexpr char kFlavourHold = 'H';
constexpr char kFlavourDirect = 'D';
constexpr char kFlavourExpress = 1;  // poll only: a crash call

// "NORMAL", "CRASH", "HOLD", "DIRECT"; express is "CRASH"; "" for others.
std::string_view FlavourName(char flavour);

// Crash (0x0002) gives 'C', else HoldForPickup (0x0200) 'H', else bit 0x0400
// 'D', else 'F'.
char FlavourFromAttributes(uint16_t attribute);

// The message attribute bit of a flavour: crash and express 0x0002, hold
// 0x0200, direct 0x0400, none for normal and other codes.
uint16_t FlavourAttributeBit(char flavour);

// First letter of a packet extension: 'O' for normal (.OUT), else the
// flavour letter (.CUT, .HUT, .DUT).
char PacketLetter(char flavour);

}  // namespace ek
