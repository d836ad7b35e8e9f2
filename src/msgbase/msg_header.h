// The 190-byte header of a stored message, little-endian on disk.
#pragma once

#include <array>
#include <cstring>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace ek {

constexpr size_t kMsgHeaderSize = 190;

enum : uint16_t {
  kMsgPrivate = 0x0001,
  kMsgCrash = 0x0002,
  kMsgRecd = 0x0004,
  kMsgSent = 0x0008,
  kMsgFileAttached = 0x0010,
  kMsgInTransit = 0x0020,
  kMsgOrphan = 0x0040,
  kMsgKillSent = 0x0080,
  kMsgLocal = 0x0100,
  kMsgHoldForPickup = 0x0200,
  kMsgBit10 = 0x0400,
  kMsgFileRequest = 0x0800,
  kMsgFileUpdateReq = 0x8000,
};

struct MsgHeader {
  std::array<char, 36> from{};
  std::array<char, 36> to{};
  std::array<char, 72> subject{};
  std::array<char, 20> date{};
  uint16_t timesRead = 0;
  uint16_t destNode = 0;
  uint16_t origNode = 0;
  uint16_t cost = 0;
  uint16_t origNet = 0;
  uint16_t destNet = 0;
  uint16_t dateWrittenDate = 0;
  uint16_t dateWrittenTime = 0;
  uint16_t dateArrivedDate = 0;
  uint16_t dateArrivedTime = 0;
  uint16_t replyTo = 0;
  uint16_t attribute = 0;
  uint16_t nextReply = 0;
};

// The 190 header bytes of a message file: the four text fields as they are
// (all their bytes, NULs included), then the 16-bit words little-endian.
void EncodeMsgHeader(const MsgHeader& header, uint8_t out[kMsgHeaderSize]);
void DecodeMsgHeader(const uint8_t in[kMsgHeaderSize], MsgHeader& header);

// Text of a NUL-terminated field (up to the first NUL or the field's end).
template <size_t N>
std::string_view FieldText(const std::array<char, N>& field) {
  const void* nul = std::memchr(field.data(), '\0', N);
  const size_t n = nul ? static_cast<size_t>(static_cast<const char*>(nul) - field.data()) : N;
  return std::string_view(field.data(), n);
}

// Stores text into a field, cut to N-1 characters, NUL-filled.
template <size_t N>
void SetField(std::array<char, N>& field, std::string_view text) {
  field.fill('\0');
  const size_t n = text.size() < N - 1 ? text.size() : N - 1;
  if (n > 0) std::memcpy(field.data(), text.data(), n);
}

// from <= 35, to <= 35, subject <= 71, date <= 19 characters before a NUL.
bool IsWellFormed(const MsgHeader& header);

}  // namespace ek
