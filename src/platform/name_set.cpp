#include "platform/name_set.h"

#include <cstring>

#include "platform/dos_name.h"

namespace ek {

namespace {

// The held name at `p` equals `name` (which has no NUL) without regard to
// case.
bool SameNoCase(const char* p, std::string_view name) {
  for (size_t i = 0; i < name.size(); ++i) {
    if (p[i] == '\0' || AsciiLower(p[i]) != AsciiLower(name[i])) return false;
  }
  return p[name.size()] == '\0';
}

}  // namespace

uint64_t NameSet::Hash(std::string_view name) {
  uint64_t h = 1469598103934665603ULL;  // FNV-1a
  for (char c : name) {
    h ^= static_cast<unsigned char>(AsciiLower(c));
    h *= 1099511628211ULL;
  }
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
  // Keep the table at most half full, so that every probe ends soon.
  if ((used_ + 1) * 2 > slots_.size()) {
    size_t capacity = 16;
    while (capacity < (live_ + 1) * 4) capacity *= 2;
    rebuild(capacity);
  }
  const size_t i = freeSlot(hash);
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
  --live_;
  deadBytes_ += name.size() + 1;
}

std::optional<std::string_view> NameSet::find(std::string_view name) const {
  bool exact = false;
  return probe(name, false, exact);
}

std::optional<std::string_view> NameSet::match(std::string_view name, bool& exact) const {
  return probe(name, true, exact);
}

std::optional<std::string_view> NameSet::probe(std::string_view name, bool preferExact,
                                               bool& exact) const {
  exact = false;
  if (slots_.empty()) return std::nullopt;
  std::optional<std::string_view> best;
  const uint64_t hash = Hash(name);
  const uint8_t tag = TagOf(hash);
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const uint32_t s = slots_[i];
    if (s == kEmpty) return best;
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
