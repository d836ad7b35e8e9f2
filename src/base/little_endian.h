// Little-endian byte order of the on-disk records.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ek {

inline void Put16(uint8_t* out, size_t offset, uint16_t value) {
  out[offset] = static_cast<uint8_t>(value & 0xFF);
  out[offset + 1] = static_cast<uint8_t>(value >> 8);
}

inline uint16_t Get16(const uint8_t* in, size_t offset) {
  return static_cast<uint16_t>(in[offset] | (in[offset + 1] << 8));
}

}  // namespace ek
