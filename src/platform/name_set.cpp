#include "platform/name_set.h"

#include <cstring>

#include "platform/dos_name.h"

namespace ek {

uint64_t NameSet::Hash(std::string_view name) {
  uint64_t h = 1469598103934665603ULL;  // FNV-1a
  for (char c : name) {
    h ^= static_cast<unsigned char>(AsciiLower(c));
    h *= 1099511628211ULL;
  }
  return h;
}

std::string_view NameSet::at(uint32_t slot) const {
  const char* p = pool_.data() + (slot - 1);
  return std::string_view(p, std::strlen(p));
}

size_t NameSet::slotOf(std::string_view name) const {
  if (slots_.empty()) return 0;
  const size_t mask = slots_.size() - 1;
  for (size_t i = Hash(name) & mask;; i = (i + 1) & mask) {
    uint32_t s = slots_[i];
    if (s == kEmpty) return slots_.size();
    if (s != kRemoved && at(s) == name) return i;
  }
}

void NameSet::add(std::string_view name) {
  if (slotOf(name) < slots_.size()) return;
  // Keep the table at most half full, so that every probe ends soon.
  if ((used_ + 1) * 2 > slots_.size()) {
    size_t capacity = 16;
    while (capacity < (live_ + 1) * 4) capacity *= 2;
    rebuild(capacity);
  }
  const size_t mask = slots_.size() - 1;
  size_t i = Hash(name) & mask;
  while (slots_[i] != kEmpty && slots_[i] != kRemoved) i = (i + 1) & mask;
  if (slots_[i] == kEmpty) ++used_;
  slots_[i] = static_cast<uint32_t>(pool_.size() + 1);
  pool_.append(name);
  pool_ += '\0';
  ++live_;
}

void NameSet::remove(std::string_view name) {
  size_t i = slotOf(name);
  if (i >= slots_.size()) return;
  slots_[i] = kRemoved;
  --live_;
  deadBytes_ += name.size() + 1;
}

std::optional<std::string_view> NameSet::find(std::string_view name) const {
  if (slots_.empty()) return std::nullopt;
  std::optional<std::string_view> best;
  const size_t mask = slots_.size() - 1;
  for (size_t i = Hash(name) & mask;; i = (i + 1) & mask) {
    uint32_t s = slots_[i];
    if (s == kEmpty) return best;
    if (s == kRemoved) continue;
    std::string_view held = at(s);
    if (EqualsNoCase(held, name) && (!best || held < *best)) best = held;
  }
}

void NameSet::rebuild(size_t capacity) {
  std::string pool;
  pool.reserve(pool_.size() - deadBytes_);
  std::vector<uint32_t> slots(capacity, kEmpty);
  const size_t mask = capacity - 1;
  for (uint32_t s : slots_) {
    if (s == kEmpty || s == kRemoved) continue;
    std::string_view name = at(s);
    size_t i = Hash(name) & mask;
    while (slots[i] != kEmpty) i = (i + 1) & mask;
    slots[i] = static_cast<uint32_t>(pool.size() + 1);
    pool.append(name);
    pool += '\0';
  }
  pool_ = std::move(pool);
  slots_ = std::move(slots);
  used_ = live_;
  deadBytes_ = 0;
}

}  // namespace ek
