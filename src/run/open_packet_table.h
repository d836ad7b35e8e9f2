// The outbound packet files kept open between writes: ten slots shared by
// the echomail packet writer and the netmail packer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/host.h"

namespace ek {

constexpr size_t kOpenPacketSlots = 10;

// One slot: the node and flavour of the packet, and its open file. A free
// slot has every field -1 and no file.
struct OpenPacketSlot {
  int16_t zone = -1;
  int16_t net = -1;
  int16_t node = -1;
  int16_t flavour = -1;        // 'F' for the .OUT packet, 'C', 'H' or 'D'
  std::unique_ptr<File> file;  // none while no file is open
  std::string path;            // the packet's path, while its file is open
  // The file's length as the writes through the slot left it; -1 while it
  // is not known (the file is asked).
  int64_t size = -1;

  bool isOpen() const { return file != nullptr; }
};

struct OpenPacketTable {
  std::array<OpenPacketSlot, kOpenPacketSlots> slots;
};

}  // namespace ek
