// FidoNet addresses as the system keeps them in lists and tables.
#pragma once

#include <cstdint>
#include <vector>

namespace ek {

// -100 marks an absent address or the end of a list; -99 in a net or node
// stands for "all".
constexpr int16_t kNoAddress = -100;
constexpr int16_t kAllNumbers = -99;

struct NetAddress {
  int16_t zone = 0;
  int16_t net = 0;
  int16_t node = 0;
  int16_t point = 0;  // only where a caller says so; lists never keep points

  bool sameNode(const NetAddress& o) const {
    return zone == o.zone && net == o.net && node == o.node;
  }
  friend bool operator==(const NetAddress&, const NetAddress&) = default;
};

// zone:net/node entries of configuration lists and area links.
using NodeList = std::vector<NetAddress>;

// A routing or outbound address pattern; -99 in net or node means all.
using NodePattern = NetAddress;

}  // namespace ek
