#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "dupes/dupe_check.h"
#include "dupes/dupe_key_index.h"

namespace ek {
namespace {

bool Scanned(const DupeRecord& record, const DupeKey& key) {
  return std::find(record.slots.begin(), record.slots.end(), key) != record.slots.end();
}

// A ring of 2000 slots filled round it three times and a half: every key
// held is found, keys put over are gone, random keys not held are not
// found, and the zero key is held while a slot is unused.
TEST(DupeKeyIndex, AnswersAsAWalkOverEverySlot) {
  std::mt19937 random(7);
  auto word = [&] { return static_cast<uint16_t>(random()); };
  DupeRecord record;
  record.slots.assign(2000, DupeKey{});
  std::vector<DupeKey> put;
  for (size_t n = 0; n < 7000; ++n) {
    put.push_back(DupeKey{word(), word(), static_cast<uint16_t>(n % 3)});
    SetDupeSlot(record, n % 2000, put.back());
    if (n == 1500) {
      EXPECT_TRUE(HoldsDupeKey(record, DupeKey{}));
    }
  }
  EXPECT_FALSE(HoldsDupeKey(record, DupeKey{}));
  for (size_t n = 0; n < put.size(); ++n) EXPECT_EQ(HoldsDupeKey(record, put[n]), Scanned(record, put[n])) << n;
  for (size_t n = put.size() - 2000; n < put.size(); ++n) EXPECT_TRUE(HoldsDupeKey(record, put[n])) << n;
  for (int probe = 0; probe < 20000; ++probe) {
    const DupeKey key{word(), word(), word()};
    EXPECT_EQ(HoldsDupeKey(record, key), Scanned(record, key));
  }
}

TEST(DupeKeyIndex, ASlotPutAgainAnswersForItsNewKeyOnly) {
  DupeRecord record;
  record.slots.assign(4, DupeKey{});
  const DupeKey first{0x1111, 0x2222, 0x3333}, second{0x4444, 0x5555, 0x6666};
  SetDupeSlot(record, 2, first);
  SetDupeSlot(record, 3, first);  // the same key twice: one slot put over keeps it
  SetDupeSlot(record, 2, second);
  EXPECT_TRUE(HoldsDupeKey(record, first));
  EXPECT_TRUE(HoldsDupeKey(record, second));
  SetDupeSlot(record, 3, second);
  EXPECT_FALSE(HoldsDupeKey(record, first));
  // Every slot used: the zero key is held by none, until one holds it again.
  for (size_t i = 0; i < 4; ++i) SetDupeSlot(record, i, DupeKey{static_cast<uint16_t>(i + 1), 1, 1});
  EXPECT_FALSE(HoldsDupeKey(record, DupeKey{}));
  SetDupeSlot(record, 1, DupeKey{});
  EXPECT_TRUE(HoldsDupeKey(record, DupeKey{}));
  EXPECT_FALSE(HoldsDupeKey(record, DupeKey{2, 1, 1}));
}

// Slots given without an index (a record read from the file, or made anew
// with another capacity) are indexed at the first question; a slot set past
// the index does not lead it astray.
TEST(DupeKeyIndex, SlotsGivenOrChangedPastTheIndexAreIndexedAgain) {
  DupeRecord record;
  const DupeKey key{0xBEEF, 0x5A21, 0x6C00}, other{9, 9, 9};
  record.slots.assign(3, DupeKey{1, 2, 3});
  record.slots[1] = key;
  EXPECT_TRUE(HoldsDupeKey(record, key));
  record.slots.assign(5, DupeKey{});
  record.slots[4] = other;
  EXPECT_FALSE(HoldsDupeKey(record, key));
  EXPECT_TRUE(HoldsDupeKey(record, other));
  record.slots[2] = key;  // past the index
  SetDupeSlot(record, 2, DupeKey{7, 7, 7});
  SetDupeSlot(record, 4, key);
  for (const DupeKey& asked : {key, other, DupeKey{7, 7, 7}, DupeKey{}}) {
    EXPECT_EQ(HoldsDupeKey(record, asked), Scanned(record, asked));
  }
}

// Ring sizes round the chain count's steps, down to a ring of one slot.
TEST(DupeKeyIndex, RingsOfEverySizeFindTheirKeys) {
  for (size_t size : {1u, 2u, 4u, 5u, 9u, 2000u, 10913u}) {
    DupeRecord record;
    record.slots.assign(size, DupeKey{});
    for (size_t i = 0; i < size; ++i) SetDupeSlot(record, i, DupeKey{static_cast<uint16_t>(i), 0, 1});
    EXPECT_TRUE(HoldsDupeKey(record, DupeKey{0, 0, 1})) << size;
    EXPECT_TRUE(HoldsDupeKey(record, DupeKey{static_cast<uint16_t>(size - 1), 0, 1})) << size;
    EXPECT_FALSE(HoldsDupeKey(record, DupeKey{static_cast<uint16_t>(size), 0, 1})) << size;
    EXPECT_FALSE(HoldsDupeKey(record, DupeKey{})) << size;
  }
}

}  // namespace
}  // namespace ek
