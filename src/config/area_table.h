// The areas file and the area table. (Filled in with the areas reader.)
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "driver/net_address.h"
#include "platform/host.h"

namespace ek {

struct AreaEntry {
  uint16_t tagCrc = 0;
  uint16_t nextMessage = 0;
  uint32_t position = 0;  // of the area's line in the areas file
  uint16_t tossed = 0;
  uint16_t dupes = 0;
  uint16_t sent = 0;
  bool listedInTossLog = false;
};

struct CurrentArea {
  int index = -1;
  std::string tag;        // upper case
  std::string directory;  // upper case, no trailing blanks or backslash
  bool passthrough = false;
  NodeList links;
  std::vector<uint16_t> linkFlags;
};

struct AreaState {
  std::unique_ptr<File> file;  // the areas file, open for the run
  std::string originText;
  std::vector<AreaEntry> table;        // at most 512
  NodeList destinations;               // at most 511
  std::vector<uint8_t> destinationMask;
  CurrentArea current;
};

}  // namespace ek
