// CRC-16/ARC over upper-cased characters: area tags, message keys, subjects.
#pragma once

#include <cstdint>
#include <string_view>

namespace ek {

// Feeds the bytes, each upper-cased (a-z only), into a running CRC.
uint16_t Crc16Upper(uint16_t crc, std::string_view bytes);

// CRC of a whole text; check value over "123456789" is 0xBB3D.
inline uint16_t TagCrc16(std::string_view text) { return Crc16Upper(0, text); }

}  // namespace ek
