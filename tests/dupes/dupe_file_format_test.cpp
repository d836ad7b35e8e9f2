/*
 * Checks the byte layout of the duplicate file apart from the database logic: encoding, decoding
 * and the size arithmetic. Headers and records are compared with literal bytes before the round
 * trip, since an encoder and decoder sharing one mistake would still agree with each other. The
 * rest covers limits, where sizes and counts must stay within 16 bits and within the buffer given.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "dupes/dupe_file_format.h"

namespace ek {
namespace {

TEST(DupeFileFormat, HeaderBytesAreLittleEndianAndRoundTrip) {
  DupeFileHeader h;
  h.recordSize = 12054;
  h.recordCount = 0x0102;
  h.areaKeys[0] = 0xBEEF;
  h.areaKeys[2047] = 0x1234;
  std::array<uint8_t, kDupeHeaderSize> bytes{};
  EncodeDupeHeader(h, bytes);
  const std::vector<uint8_t> start(bytes.begin(), bytes.begin() + 8);
  // 99 is the version a new header starts with, 12054 is 0x2F16 and so becomes 16 2F, and the
  // first area key follows at offset 6.
  EXPECT_EQ(start, (std::vector<uint8_t>{99, 0, 0x16, 0x2F, 0x02, 0x01, 0xEF, 0xBE}));
  // The last key, index 2047, lies at 6 + 2 * 2047 = 4100.
  EXPECT_EQ(bytes[4100], 0x34);
  EXPECT_EQ(bytes[4101], 0x12);

  DupeFileHeader back = DecodeDupeHeader(bytes);
  EXPECT_EQ(back.version, 99);
  EXPECT_EQ(back.recordSize, 12054);
  EXPECT_EQ(back.recordCount, 0x0102);
  EXPECT_EQ(back.areaKeys, h.areaKeys);
}

// Both limits are inclusive: 54 bytes is the smallest record and 2048 the largest count.
TEST(DupeFileFormat, PlausibleHeaders) {
  struct Case {
    uint16_t recordSize, recordCount;
    bool plausible;
  } cases[] = {{54, 0, true}, {12054, 2048, true}, {53, 0, false}, {0, 0, false},
               {12054, 2049, false}};
  for (auto c : cases) {
    DupeFileHeader h;
    h.recordSize = c.recordSize;
    h.recordCount = c.recordCount;
    EXPECT_EQ(IsPlausibleDupeHeader(h), c.plausible) << c.recordSize << " " << c.recordCount;
  }
}

TEST(DupeFileFormat, RecordSizesAndCapacities) {
  EXPECT_EQ(DupeRecordSizeFor(2000), 12054);
  EXPECT_EQ(DupeRecordSizeFor(0), 54);
  // 6 * 20000 + 54 does not fit 16 bits: the size stays whole, not wrapped.
  EXPECT_EQ(DupeRecordSizeFor(20000), 65532);

  // The capacity is the smaller of `dupes` and the whole slots after the first 54 bytes. For 12059
  // that is 12005 / 6 = 2000 with 5 bytes left over, so asking for 3000 gives 2000.
  struct Case {
    uint16_t recordSize, dupes, capacity;
  } cases[] = {{12054, 2000, 2000}, {12054, 1000, 1000}, {12054, 3000, 2000},
               {12059, 3000, 2000}, {54, 2000, 0},       {59, 5, 0},
               {12054, 0, 0},       {65532, 20000, 10913}};
  for (auto c : cases) {
    EXPECT_EQ(NewRecordCapacity(c.recordSize, c.dupes), c.capacity)
        << c.recordSize << " " << c.dupes;
  }
}

TEST(DupeFileFormat, RecordBytesAndRoundTrip) {
  DupeRecord r;
  r.tag = {'N', 'E', 'T', '.', 'T', 'E', 'S', 'T'};
  r.capacity = 2;
  r.nextSlot = 1;
  r.slots = {DupeKey{0x1122, 0x3344, 0x5566}, DupeKey{}};
  // Room for three keys although the record has two, and filled with 0xAA so that a byte the
  // encoder fails to clear shows up.
  std::vector<uint8_t> bytes(6 * 3 + 54, 0xAA);
  EncodeDupeRecord(r, bytes);

  std::vector<uint8_t> expected(bytes.size(), 0);
  for (size_t i = 0; i < 8; ++i) expected[i] = static_cast<uint8_t>("NET.TEST"[i]);
  // Capacity sits at offset 50, directly after the tag, the next slot at 52 and the keys from 54.
  expected[50] = 2;
  expected[52] = 1;
  const uint8_t key[] = {0x22, 0x11, 0x44, 0x33, 0x66, 0x55};
  std::copy(std::begin(key), std::end(key), expected.begin() + 54);
  EXPECT_EQ(bytes, expected);

  DupeRecord back = DecodeDupeRecord(bytes);
  EXPECT_EQ(RecordTag(back), "NET.TEST");
  EXPECT_EQ(back.capacity, 2);
  EXPECT_EQ(back.nextSlot, 1);
  EXPECT_EQ(back.slots, r.slots);
}

TEST(DupeFileFormat, DamagedRecordsStayInsideTheirBytes) {
  std::vector<uint8_t> bytes(54 + 6 * 2, 0);
  bytes[50] = 0xFF;  // capacity 0xFFFF claimed, room for 2
  bytes[51] = 0xFF;
  std::fill(bytes.begin(), bytes.begin() + 50, 'X');  // tag without a NUL
  DupeRecord r = DecodeDupeRecord(bytes);
  EXPECT_EQ(r.capacity, 2);
  EXPECT_EQ(r.slots.size(), 2u);
  // A tag is at most 49 characters, even when all 50 bytes are filled.
  EXPECT_EQ(RecordTag(r).size(), 49u);

  // Ten bytes do not even cover the fixed part, which must give an empty ring.
  EXPECT_EQ(DecodeDupeRecord(std::vector<uint8_t>(10, 0xFF)).capacity, 0);

  r.capacity = 0xFFFF;
  r.slots.resize(5);  // more slots than the record holds
  // Encoding is bounded as well: the 66-byte buffer has room for two keys, so the capacity is
  // written as 2 and the surplus slots are dropped.
  EncodeDupeRecord(r, bytes);
  EXPECT_EQ(bytes[50], 2);
  EXPECT_EQ(bytes[51], 0);
}

}  // namespace
}  // namespace ek
