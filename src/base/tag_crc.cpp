#include "base/ascii.h"
#include "base/tag_crc.h"

#include <array>

namespace ek {

namespace {

// CRC-16/ARC: reflected polynomial 0xA001, one table entry per byte value.
constexpr std::array<uint16_t, 256> MakeTable() {
  std::array<uint16_t, 256> table{};
  for (unsigned n = 0; n < 256; ++n) {
    uint16_t crc = static_cast<uint16_t>(n);
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    }
    table[n] = crc;
  }
  return table;
}

constexpr std::array<uint16_t, 256> kTable = MakeTable();

// Each byte value upper-cased as AsciiUpper does it.
constexpr std::array<uint8_t, 256> MakeUpper() {
  std::array<uint8_t, 256> upper{};
  for (unsigned n = 0; n < 256; ++n) upper[n] = static_cast<uint8_t>(AsciiUpper(static_cast<char>(n)));
  return upper;
}

constexpr std::array<uint8_t, 256> kUpper = MakeUpper();

}  // namespace

uint16_t Crc16Upper(uint16_t crc, std::string_view bytes) {
  for (char ch : bytes) {
    const uint8_t c = kUpper[static_cast<uint8_t>(ch)];
    crc = static_cast<uint16_t>((crc >> 8) ^ kTable[(crc ^ c) & 0xFF]);
  }
  return crc;
}

}  // namespace ek
