// Reads the packets ek writes, for tests: the 58-byte header and the packed
// messages up to the two-byte end mark.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ek_test {

struct ReadPackedMsg {
  uint16_t type = 0;
  uint16_t origNode = 0;
  uint16_t destNode = 0;
  uint16_t origNet = 0;
  uint16_t destNet = 0;
  uint16_t attribute = 0;
  uint16_t cost = 0;
  std::string date, to, from, subject, text;
};

struct ReadPacket {
  bool ok = false;       // header, messages and end mark all complete
  std::string problem;   // why not
  uint16_t origNode = 0, destNode = 0, origNet = 0, destNet = 0, origZone = 0, destZone = 0;
  uint16_t type = 0;
  std::string password;  // up to 8 characters
  std::vector<ReadPackedMsg> messages;
};

ReadPacket ParsePacket(std::string_view bytes);

}  // namespace ek_test
