#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "dupes/dupe_marks.h"

namespace ek {
namespace {

bool Scanned(const DupeRecord& record, const DupeKey& key) {
  return std::find(record.slots.begin(), record.slots.end(), key) != record.slots.end();
}

// A ring of 2000 slots, the first 1500 used: every key held is found, keys
// not held (many sharing a mark with a held one) are not, and an unused slot
// answers for the zero key.
TEST(DupeMarks, AnswersAsAWalkOverEverySlot) {
  std::mt19937 random(7);
  auto word = [&] { return static_cast<uint16_t>(random()); };
  DupeRecord record;
  record.slots.assign(2000, DupeKey{});
  for (size_t i = 0; i < 1500; ++i) SetDupeSlot(record, i, DupeKey{word(), word(), word()});
  for (size_t i = 0; i < 1500; ++i) EXPECT_TRUE(HoldsDupeKey(record, record.slots[i])) << i;
  size_t sharedMark = 0;
  for (int probe = 0; probe < 20000; ++probe) {
    const DupeKey key{word(), word(), word()};
    sharedMark += DupeMark(key) == DupeMark(record.slots[0]);
    EXPECT_EQ(HoldsDupeKey(record, key), Scanned(record, key));
  }
  EXPECT_GT(sharedMark, 0u);
  EXPECT_TRUE(HoldsDupeKey(record, DupeKey{}));
}

TEST(DupeMarks, ASlotPutAgainAnswersForItsNewKeyOnly) {
  DupeRecord record;
  record.slots.assign(4, DupeKey{});
  const DupeKey first{0x1111, 0x2222, 0x3333}, second{0x4444, 0x5555, 0x6666};
  SetDupeSlot(record, 2, first);
  EXPECT_TRUE(HoldsDupeKey(record, first));
  SetDupeSlot(record, 2, second);
  EXPECT_FALSE(HoldsDupeKey(record, first));
  EXPECT_TRUE(HoldsDupeKey(record, second));
  // Every slot used: the zero key is held by none.
  for (size_t i = 0; i < 4; ++i) SetDupeSlot(record, i, DupeKey{static_cast<uint16_t>(i + 1), 1, 1});
  EXPECT_FALSE(HoldsDupeKey(record, DupeKey{}));
}

// Slots given without marks (a record read from the file, or made anew with
// another capacity) get their marks at the first question.
TEST(DupeMarks, SlotsGivenWithoutMarksAreMarkedWhenAsked) {
  DupeRecord record;
  const DupeKey key{0xBEEF, 0x5A21, 0x6C00};
  record.slots.assign(3, DupeKey{1, 2, 3});
  record.slots[1] = key;
  EXPECT_TRUE(HoldsDupeKey(record, key));
  record.slots.assign(5, DupeKey{});
  record.slots[4] = DupeKey{9, 9, 9};
  EXPECT_FALSE(HoldsDupeKey(record, key));
  EXPECT_TRUE(HoldsDupeKey(record, DupeKey{9, 9, 9}));
}

}  // namespace
}  // namespace ek
