// Node patterns of the routing tables as text, "zone:net/node" each, for
// the routing tests' expectations.
#pragma once

#include <string>
#include <vector>

#include "base/net_address.h"

namespace ek::test {

inline std::string Show(const std::vector<NodePattern>& patterns) {
  std::string out;
  for (const NodePattern& p : patterns) {
    if (!out.empty()) out += ' ';
    out += std::to_string(p.zone) + ":" + std::to_string(p.net) + "/" + std::to_string(p.node);
  }
  return out;
}

}  // namespace ek::test
