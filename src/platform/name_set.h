// A compact set of the names in one directory, looked up without regard to
// ASCII case. The names are kept in one pool of bytes, each ended by a NUL,
// and found through an open-addressing table of pool offsets hashed on the
// lower-cased name, with a byte of that hash beside each slot so that most
// names on a probe's way are passed over without reading them: about 20
// bytes per name, so a directory of tens of thousands of messages costs a
// few hundred kilobytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ek {

class NameSet {
 public:
  // Where match() found a name missing: the name goes there when added
  // while the set has not changed since.
  struct Place {
    uint64_t hash = 0;
    size_t slot = 0;
    uint64_t changes = UINT64_MAX;  // the set's last change when found missing
  };

  // Adds a spelling; a spelling already held is not added again.
  void add(std::string_view name);
  // Adds `name`, which match() found missing at `place`, without looking
  // for it again when nothing changed since.
  void add(std::string_view name, const Place& place);
  // Removes exactly this spelling.
  void remove(std::string_view name);
  bool contains(std::string_view name) const { return slotOf(name, Hash(name)) < slots_.size(); }
  // The held spelling equal to `name` without regard to case; the first in
  // byte order when several are.
  std::optional<std::string_view> find(std::string_view name) const;
  // `name` itself when held as spelt (`exact` set), else what find() gives;
  // in one probe, for a lookup that prefers the exact spelling. Where no
  // spelling is held, `missing` (when given) is told where `name` would go.
  std::optional<std::string_view> match(std::string_view name, bool& exact,
                                        Place* missing = nullptr) const;
  size_t size() const { return live_; }
  // Bytes held by the pool and the table.
  size_t bytesHeld() const {
    return pool_.capacity() + slots_.capacity() * sizeof(uint32_t) + tags_.capacity();
  }

 private:
  static constexpr uint32_t kEmpty = 0;
  static constexpr uint32_t kRemoved = UINT32_MAX;
  static uint64_t Hash(std::string_view name);
  static uint8_t TagOf(uint64_t hash) { return static_cast<uint8_t>(hash >> 56); }
  const char* at(uint32_t slot) const { return pool_.data() + (slot - 1); }
  // Whether the name in `slot` is `name` exactly.
  bool Same(uint32_t slot, std::string_view name) const;
  // The slot holding exactly `name` (of hash `hash`), or the table size
  // when none does.
  size_t slotOf(std::string_view name, uint64_t hash) const;
  // The spelling find() gives; with `preferExact`, `name` itself first when
  // held as spelt. `missing` as match() tells it.
  std::optional<std::string_view> probe(std::string_view name, bool preferExact, bool& exact,
                                        Place* missing) const;
  // The first slot on `hash`'s probe path free for a new name.
  size_t freeSlot(uint64_t hash) const;
  // Puts `name` (of hash `hash`, not held) into the free slot `i`, growing
  // the table first when it is full enough (then `i` is found anew).
  void put(std::string_view name, uint64_t hash, size_t i);
  void rebuild(size_t capacity);

  std::string pool_;             // names, each followed by a NUL
  std::vector<uint32_t> slots_;  // pool offset + 1, kEmpty or kRemoved
  std::vector<uint8_t> tags_;    // TagOf the hash of each slot's name
  size_t live_ = 0;              // names held
  size_t used_ = 0;              // slots not empty (names and removed marks)
  size_t deadBytes_ = 0;         // pool bytes of removed names
  uint64_t changes_ = 0;         // number of the last change (0: none)
};

}  // namespace ek
