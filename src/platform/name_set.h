// A compact set of the names in one directory, looked up without regard to
// ASCII case. The names are kept in one pool of bytes, each ended by a NUL,
// and found through an open-addressing table of pool offsets hashed on the
// lower-cased name: about 20 bytes per name, so a directory of tens of
// thousands of messages costs a few hundred kilobytes.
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
  // Adds a spelling; a spelling already held is not added again.
  void add(std::string_view name);
  // Removes exactly this spelling.
  void remove(std::string_view name);
  bool contains(std::string_view name) const { return slotOf(name) < slots_.size(); }
  // The held spelling equal to `name` without regard to case; the first in
  // byte order when several are.
  std::optional<std::string_view> find(std::string_view name) const;
  size_t size() const { return live_; }
  // Bytes held by the pool and the table.
  size_t bytesHeld() const { return pool_.capacity() + slots_.capacity() * sizeof(uint32_t); }

 private:
  static constexpr uint32_t kEmpty = 0;
  static constexpr uint32_t kRemoved = UINT32_MAX;
  static uint64_t Hash(std::string_view name);
  std::string_view at(uint32_t slot) const;
  // The slot holding exactly `name`, or the table size when none does.
  size_t slotOf(std::string_view name) const;
  void rebuild(size_t capacity);

  std::string pool_;             // names, each followed by a NUL
  std::vector<uint32_t> slots_;  // pool offset + 1, kEmpty or kRemoved
  size_t live_ = 0;              // names held
  size_t used_ = 0;              // slots not empty (names and removed marks)
  size_t deadBytes_ = 0;         // pool bytes of removed names
};

}  // namespace ek
