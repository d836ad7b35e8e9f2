// The 58-byte header at the start of a packet file: type 2, with the type 2.2
// reading of the same bytes (sub-version word 2), little-endian on disk.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace ek {

constexpr size_t kPacketHeaderSize = 58;
constexpr uint16_t kPacketType = 2;
constexpr uint8_t kOurProductCode = 0x29;
constexpr uint8_t kOurRevision = 1;

struct PacketHeader {
  uint16_t origNode = 0;
  uint16_t destNode = 0;
  uint16_t year = 0;    // type 2.2: origPoint
  uint16_t month = 0;   // 0-11; type 2.2: destPoint
  uint16_t day = 0;
  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t second = 0;
  uint16_t baud = 0;    // type 2.2: sub-version, 2
  uint16_t packetType = kPacketType;
  uint16_t origNet = 0;
  uint16_t destNet = 0;
  uint8_t productCode = 0;
  uint8_t revision = 0;
  std::array<char, 8> password{};  // NUL-padded, not always NUL-terminated
  uint16_t origZone = 0;
  uint16_t destZone = 0;
  std::array<char, 8> origDomain{};  // fill in type 2
  std::array<char, 8> destDomain{};  // fill in type 2
  std::array<uint8_t, 4> productData{};

  bool isType22() const { return baud == 2; }
  uint16_t origPoint() const { return year; }
  uint16_t destPoint() const { return month; }
};

void EncodePacketHeader(const PacketHeader& header, uint8_t out[kPacketHeaderSize]);
void DecodePacketHeader(const uint8_t in[kPacketHeaderSize], PacketHeader& header);

// Stores a password into the 8-byte field: cut to 8 characters, NUL-padded.
void SetPacketPassword(PacketHeader& header, std::string_view password);

}  // namespace ek
