/*
 * Converts the database header and area records between their structs and the file's little-endian
 * bytes, and works out how record size and slot count follow from each other. Encoding and
 * decoding both limit the capacity to what the byte span has room for, so a wrong count cannot
 * lead past the span. The key index is not stored, and a decoded record starts without one.
 */
#include "dupes/dupe_file_format.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

#include "base/little_endian.h"

namespace ek {

namespace {

// On a little-endian host a key's words lie in memory as the file holds
// them, so a ring's slots are copied whole (a flush encodes every slot of
// every changed record).
constexpr bool kKeysAsStored = std::endian::native == std::endian::little && sizeof(DupeKey) == kDupeKeySize &&
                               std::has_unique_object_representations_v<DupeKey>;

uint16_t Get16(std::span<const uint8_t> in, size_t at) { return ek::Get16(in.data(), at); }
void Put16(std::span<uint8_t> out, size_t at, uint16_t value) { ek::Put16(out.data(), at, value); }

// Whole key slots that fit behind the fixed part; leftover bytes are not counted, and a size below
// 54 gives 0.
uint16_t RoomFor(size_t recordSize) {
  if (recordSize < kDupeRecordFixedSize) return 0;
  return static_cast<uint16_t>((recordSize - kDupeRecordFixedSize) / kDupeKeySize);
}

}  // namespace

void EncodeDupeHeader(const DupeFileHeader& header, std::span<uint8_t, kDupeHeaderSize> out) {
  Put16(out, 0, header.version);
  Put16(out, 2, header.recordSize);
  Put16(out, 4, header.recordCount);
  for (size_t i = 0; i < kDupeMaxAreas; ++i) Put16(out, 6 + 2 * i, header.areaKeys[i]);
}

DupeFileHeader DecodeDupeHeader(std::span<const uint8_t, kDupeHeaderSize> in) {
  DupeFileHeader header;
  header.version = Get16(in, 0);
  header.recordSize = Get16(in, 2);
  header.recordCount = Get16(in, 4);
  for (size_t i = 0; i < kDupeMaxAreas; ++i) header.areaKeys[i] = Get16(in, 6 + 2 * i);
  return header;
}

// The lower bound keeps later subtractions of the fixed size from wrapping.
bool IsPlausibleDupeHeader(const DupeFileHeader& header) {
  return header.recordSize >= kDupeRecordFixedSize && header.recordCount <= kDupeMaxAreas;
}

uint16_t DupeRecordSizeFor(uint16_t dupes) {
  // The cut to 10913 slots gives 65532 bytes; one slot more would be 65538, which wraps to 2 in 16
  // bits.
  uint16_t slots = std::min(dupes, kDupeMaxCapacity);
  return static_cast<uint16_t>(kDupeRecordFixedSize + kDupeKeySize * slots);
}

uint16_t NewRecordCapacity(uint16_t recordSize, uint16_t dupes) {
  // Summed in 32 bits, since a large `dupes` would overflow 16. In a file of 12054-byte records,
  // 500 wanted slots give 500, while 3000 need 18054 bytes and are cut to 2000.
  uint32_t wanted = kDupeRecordFixedSize + uint32_t{kDupeKeySize} * dupes;
  return recordSize >= wanted ? dupes : RoomFor(recordSize);
}

void EncodeDupeRecord(const DupeRecord& record, std::span<uint8_t> out) {
  std::copy(record.tag.begin(), record.tag.end(), out.begin());
  uint16_t capacity = std::min<uint16_t>(record.capacity, RoomFor(out.size()));
  Put16(out, kDupeTagSize, capacity);
  Put16(out, kDupeTagSize + 2, record.nextSlot);
  const size_t stored = std::min<size_t>(capacity, record.slots.size());
  uint8_t* at = out.data() + kDupeRecordFixedSize;
  if constexpr (kKeysAsStored) {
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (stored > 0) std::memcpy(at, record.slots.data(), stored * kDupeKeySize);
    at += stored * kDupeKeySize;
  } else {
    for (size_t i = 0; i < stored; ++i, at += kDupeKeySize) {
      const DupeKey& key = record.slots[i];
      ek::Put16(at, 0, key.crc);
      ek::Put16(at, 2, key.date);
      ek::Put16(at, 4, key.time);
    }
  }
  // Clears whatever a reused buffer held before; slots missing from the vector are thereby stored
  // as zero keys.
  std::fill(at, out.data() + out.size(), uint8_t{0});
}

DupeRecord DecodeDupeRecord(std::span<const uint8_t> in) {
  DupeRecord record;
  if (in.size() < kDupeRecordFixedSize) return record;
  std::copy_n(in.begin(), kDupeTagSize, record.tag.begin());
  record.capacity = std::min(Get16(in, kDupeTagSize), RoomFor(in.size()));
  // Taken as stored, without a range check; CheckAndAddDupe wraps a value at or past the slot
  // count to 0 before using it.
  record.nextSlot = Get16(in, kDupeTagSize + 2);
  record.slots.resize(record.capacity);
  const uint8_t* at = in.data() + kDupeRecordFixedSize;
  if constexpr (kKeysAsStored) {
    if (record.capacity > 0) std::memcpy(record.slots.data(), at, size_t{record.capacity} * kDupeKeySize);
  } else {
    for (size_t i = 0; i < record.capacity; ++i, at += kDupeKeySize) {
      record.slots[i] = DupeKey{ek::Get16(at, 0), ek::Get16(at, 2), ek::Get16(at, 4)};
    }
  }
  return record;
}

// The last tag byte is never looked at, so a tag without a NUL still ends at 49 characters. The
// view points into `record` and is valid only while that lives.
std::string_view RecordTag(const DupeRecord& record) {
  size_t n = 0;
  while (n < kDupeTagSize - 1 && record.tag[n] != '\0') ++n;
  return std::string_view(record.tag.data(), n);
}

}  // namespace ek
