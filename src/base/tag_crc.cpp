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

}  // namespace

uint16_t Crc16Upper(uint16_t crc, std::string_view bytes) {
  for (char ch : bytes) {
    auto c = static_cast<uint8_t>(AsciiUpper(ch));
    crc = static_cast<uint16_t>((crc >> 8) ^ kTable[(crc ^ c) & 0xFF]);
  }
  return crc;
}

}  // namespace ek
