// Working storage of the tosser while one packet is tossed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "msgbase/packed_message.h"
#include "msgbase/packet_header.h"
#include "platform/host.h"

namespace ek {

struct RunState;

// Tag characters remembered from the last area activated by a packet.
constexpr size_t kMaxPacketTagLength = 127;

struct PacketToss {
  explicit PacketToss(RunState& r) : run(r) {}

  RunState& run;
  std::string path;  // directory\name
  std::string name;
  std::unique_ptr<File> file;
  int64_t size = 0;
  PacketHeader header;  // zones of 0 replaced by primary_zone
  bool notForUs = false;
  bool haveLastTag = false;
  std::string lastTag;
  int lastStatus = 0;
  uint32_t count = 0;        // messages seen, for the console lines
  bool storeFailed = false;  // a message file could not be created

  int16_t origZone() const { return static_cast<int16_t>(header.origZone); }
  int16_t destZone() const { return static_cast<int16_t>(header.destZone); }
};

}  // namespace ek
