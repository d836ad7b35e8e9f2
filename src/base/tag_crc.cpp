#include "base/ascii.h"
#include "base/tag_crc.h"

#include <array>
#include <cstddef>

namespace ek {

namespace {

// CRC-16/ARC: reflected polynomial 0xA001. Eight bytes are taken at a time
// (long texts such as the records of the progress journals): table k gives
// what a byte does to the CRC when k more bytes follow it; table 0 is the
// plain one-byte table.
constexpr size_t kSlices = 8;
using Slices = std::array<std::array<uint16_t, 256>, kSlices>;

constexpr Slices MakeSlices() {
  Slices tables{};
  for (unsigned n = 0; n < 256; ++n) {
    uint16_t crc = static_cast<uint16_t>(n);
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    }
    tables[0][n] = crc;
  }
  for (size_t k = 1; k < kSlices; ++k) {
    for (unsigned n = 0; n < 256; ++n) {
      const uint16_t before = tables[k - 1][n];
      tables[k][n] = static_cast<uint16_t>((before >> 8) ^ tables[0][before & 0xFF]);
    }
  }
  return tables;
}

constexpr std::array<uint8_t, 256> MakeUpper() {
  std::array<uint8_t, 256> upper{};
  for (unsigned n = 0; n < 256; ++n) upper[n] = static_cast<uint8_t>(AsciiUpper(static_cast<char>(n)));
  return upper;
}

constexpr Slices kTables = MakeSlices();
constexpr std::array<uint8_t, 256> kUpper = MakeUpper();

}  // namespace

uint16_t Crc16Upper(uint16_t crc, std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t left = bytes.size();
  for (; left >= kSlices; left -= kSlices, p += kSlices) {
    // The first two bytes meet the CRC itself; the other six only the tables.
    const unsigned low = (kUpper[p[0]] | static_cast<unsigned>(kUpper[p[1]]) << 8) ^ crc;
    crc = static_cast<uint16_t>(kTables[7][low & 0xFF] ^ kTables[6][low >> 8] ^ kTables[5][kUpper[p[2]]] ^
                                kTables[4][kUpper[p[3]]] ^ kTables[3][kUpper[p[4]]] ^ kTables[2][kUpper[p[5]]] ^
                                kTables[1][kUpper[p[6]]] ^ kTables[0][kUpper[p[7]]]);
  }
  for (; left > 0; --left, ++p) crc = static_cast<uint16_t>((crc >> 8) ^ kTables[0][(crc ^ kUpper[*p]) & 0xFF]);
  return crc;
}

}  // namespace ek
