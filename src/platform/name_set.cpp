#include "platform/name_set.h"

#include <cstring>

#include "platform/dos_name.h"

namespace ek {

namespace {

// The changes of every set are numbered in one sequence, so that a Place of
// one set is never taken for another's, nor for the set that replaced it.
uint64_t g_lastChange = 0;

// The held name at `p` equals `name` (which has no NUL) without regard to
// case.
bool SameNoCase(const char* p, std::string_view name) {
  for (size_t i = 0; i < name.size(); ++i) {
    if (p[i] == '\0' || AsciiLower(p[i]) != AsciiLower(name[i])) return false;
  }
  return p[name.size()] == '\0';
}

// The ASCII capitals of eight bytes at once made small letters.
uint64_t LowerWord(uint64_t w) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHigh = 0x8080808080808080ULL;
  const uint64_t low7 = w & ~kHigh;
  const uint64_t fromA = low7 + kOnes * (0x80 - 'A');  // high bit: at least 'A'
  const uint64_t pastZ = low7 + kOnes * (0x7F - 'Z');  // high bit: beyond 'Z'
  const uint64_t capital = (fromA ^ pastZ) & ~w & kHigh;
  return w | (capital >> 2);
}

}  // namespace

uint64_t NameSet::Hash(std::string_view name) {
  // Eight bytes at a time, lower-cased, each word mixed in by a multiply.
  constexpr uint64_t kMul = 0x9E3779B97F4A7C15ULL;
  uint64_t h = name.size() * kMul;
  const char* p = name.data();
  size_t n = name.size();
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    h = (h ^ LowerWord(w)) * kMul;
    h ^= h >> 29;
  }
  if (n > 0) {
    // The last bytes as a little-endian word, by four, two and one.
    uint64_t w = 0;
    unsigned shift = 0;
    if (n & 4) {
      uint32_t x;
      std::memcpy(&x, p, 4);
      w = x;
      p += 4;
      shift = 32;
    }
    if (n & 2) {
      uint16_t x;
      std::memcpy(&x, p, 2);
      w |= static_cast<uint64_t>(x) << shift;
      p += 2;
      shift += 16;
    }
    if (n & 1) w |= static_cast<uint64_t>(static_cast<unsigned char>(*p)) << shift;
    h = (h ^ LowerWord(w)) * kMul;
  }
  h ^= h >> 32;
  h *= 0xD6E8FEB86659FD93ULL;
  h ^= h >> 32;
  return h;
}

bool NameSet::Same(uint32_t slot, std::string_view name) const {
  // A held name as long as `name` ends within the pool.
  const size_t offset = slot - 1;
  if (offset + name.size() >= pool_.size()) return false;
  const char* p = pool_.data() + offset;
  return p[name.size()] == '\0' && std::memcmp(p, name.data(), name.size()) == 0;
}

size_t NameSet::slotOf(std::string_view name, uint64_t hash) const {
  if (slots_.empty()) return 0;
  const size_t mask = slots_.size() - 1;
  const uint8_t tag = TagOf(hash);
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const uint32_t s = slots_[i];
    if (s == kEmpty) return slots_.size();
    if (s != kRemoved && tags_[i] == tag && Same(s, name)) return i;
  }
}

size_t NameSet::freeSlot(uint64_t hash) const {
  const size_t mask = slots_.size() - 1;
  size_t i = hash & mask;
  while (slots_[i] != kEmpty && slots_[i] != kRemoved) i = (i + 1) & mask;
  return i;
}

void NameSet::add(std::string_view name) {
  const uint64_t hash = Hash(name);
  if (slotOf(name, hash) < slots_.size()) return;
  put(name, hash, slots_.size());
}

void NameSet::add(std::string_view name, const Place& place) {
  if (place.changes != changes_) return add(name);
  put(name, place.hash, place.slot);
}

void NameSet::put(std::string_view name, uint64_t hash, size_t i) {
  // Keep the table at most half full, so that every probe ends soon.
  if ((used_ + 1) * 2 > slots_.size()) {
    size_t capacity = 16;
    while (capacity < (live_ + 1) * 4) capacity *= 2;
    rebuild(capacity);
    i = slots_.size();
  }
  if (i >= slots_.size()) i = freeSlot(hash);
  changes_ = ++g_lastChange;
  if (slots_[i] == kEmpty) ++used_;
  slots_[i] = static_cast<uint32_t>(pool_.size() + 1);
  tags_[i] = TagOf(hash);
  pool_.append(name);
  pool_ += '\0';
  ++live_;
}

void NameSet::remove(std::string_view name) {
  const size_t i = slotOf(name, Hash(name));
  if (i >= slots_.size()) return;
  slots_[i] = kRemoved;
  changes_ = ++g_lastChange;
  --live_;
  deadBytes_ += name.size() + 1;
}

std::optional<std::string_view> NameSet::find(std::string_view name) const {
  bool exact = false;
  return probe(name, false, exact, nullptr);
}

std::optional<std::string_view> NameSet::match(std::string_view name, bool& exact,
                                               Place* missing) const {
  return probe(name, true, exact, missing);
}

std::optional<std::string_view> NameSet::probe(std::string_view name, bool preferExact,
                                               bool& exact, Place* missing) const {
  exact = false;
  if (slots_.empty()) {
    if (missing) *missing = Place{Hash(name), 0, changes_};
    return std::nullopt;
  }
  std::optional<std::string_view> best;
  const uint64_t hash = Hash(name);
  const uint8_t tag = TagOf(hash);
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const uint32_t s = slots_[i];
    if (s == kEmpty) {
      if (missing && !best) *missing = Place{hash, i, changes_};
      return best;
    }
    if (s == kRemoved || tags_[i] != tag) continue;
    if (preferExact && Same(s, name)) {
      exact = true;
      return name;
    }
    const char* p = at(s);
    if (!SameNoCase(p, name)) continue;
    const std::string_view held(p, name.size());
    if (!best || held < *best) best = held;
  }
}

void NameSet::rebuild(size_t capacity) {
  std::string pool;
  pool.reserve(pool_.size() - deadBytes_);
  std::vector<uint32_t> slots(capacity, kEmpty);
  std::vector<uint8_t> tags(capacity, 0);
  const size_t mask = capacity - 1;
  for (size_t k = 0; k < slots_.size(); ++k) {
    const uint32_t s = slots_[k];
    if (s == kEmpty || s == kRemoved) continue;
    const char* p = at(s);
    const std::string_view name(p, std::strlen(p));
    size_t i = Hash(name) & mask;
    while (slots[i] != kEmpty) i = (i + 1) & mask;
    slots[i] = static_cast<uint32_t>(pool.size() + 1);
    tags[i] = tags_[k];
    pool.append(name);
    pool += '\0';
  }
  pool_ = std::move(pool);
  slots_ = std::move(slots);
  tags_ = std::move(tags);
  used_ = live_;
  deadBytes_ = 0;
}

}  // namespace ek
