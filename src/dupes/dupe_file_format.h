// Layout of the duplicate database file, little-endian 16-bit words:
//   header (4102 bytes): version 99, record size, record count, then 2048
//                        area keys (CRC-16 of each record's area tag);
//   record i at 4102 + i * record size: area tag (50 bytes, NUL-terminated),
//                        capacity, next slot, capacity key slots of 6 bytes,
//                        zeros up to the record size.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "dupes/dupe_key_index.h"
#include "dupes/message_key.h"

namespace ek {

constexpr uint16_t kDupeFileVersion = 99;
constexpr size_t kDupeMaxAreas = 2048;
constexpr size_t kDupeHeaderSize = 6 + 2 * kDupeMaxAreas;  // 4102
constexpr size_t kDupeTagSize = 50;
constexpr size_t kDupeRecordFixedSize = kDupeTagSize + 4;  // 54
constexpr size_t kDupeKeySize = 6;
// The most key slots a record can have with its size held in 16 bits.
constexpr uint16_t kDupeMaxCapacity = (0xFFFF - kDupeRecordFixedSize) / kDupeKeySize;

struct DupeFileHeader {
  uint16_t version = kDupeFileVersion;
  uint16_t recordSize = 0;
  uint16_t recordCount = 0;
  std::array<uint16_t, kDupeMaxAreas> areaKeys{};
};

struct DupeRecord {
  std::array<char, kDupeTagSize> tag{};
  uint16_t capacity = 0;
  uint16_t nextSlot = 0;
  std::vector<DupeKey> slots;  // capacity entries
  // In memory only: the keys' index (dupes/dupe_key_index.h), made again
  // whenever it was not made for the slot count.
  DupeKeyIndex index;
};

void EncodeDupeHeader(const DupeFileHeader& header, std::span<uint8_t, kDupeHeaderSize> out);
DupeFileHeader DecodeDupeHeader(std::span<const uint8_t, kDupeHeaderSize> in);

// A header that a version-99 file can have: record size room for tag,
// capacity and next slot, and no more records than area keys.
bool IsPlausibleDupeHeader(const DupeFileHeader& header);

// Record size of a file made for `dupes` key slots; `dupes` above what 16
// bits can hold is cut to kDupeMaxCapacity.
uint16_t DupeRecordSizeFor(uint16_t dupes);

// Key slots of a record made now in a file of the given record size.
uint16_t NewRecordCapacity(uint16_t recordSize, uint16_t dupes);

// Writes the record into `out` (the record size): slots beyond the capacity
// and the rest are zero. `out` must hold the record's fixed part and slots.
void EncodeDupeRecord(const DupeRecord& record, std::span<uint8_t> out);

// Reads a record from `in` (the record size). A stored capacity larger than
// the record has room for is cut to that room, so no slot lies outside it.
DupeRecord DecodeDupeRecord(std::span<const uint8_t> in);

// The tag as stored: up to its NUL, at most 49 characters.
std::string_view RecordTag(const DupeRecord& record);

}  // namespace ek
