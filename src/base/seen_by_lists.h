// The SEEN-BY and PATH lists of an echomail message, as plain entries.
#pragma once

#include <cstdint>
#include <vector>

namespace ek {

// One net/node entry; zones are not kept.
struct NetNode {
  int16_t net = 0;
  int16_t node = 0;
  friend bool operator==(const NetNode&, const NetNode&) = default;
};

// The readers and writers of the lines (echo/seen_by.h) bound both lists.
struct SeenByPath {
  std::vector<NetNode> seenBy;
  std::vector<NetNode> path;
};

}  // namespace ek
