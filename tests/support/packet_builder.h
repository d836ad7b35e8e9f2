// Builds type-2 packets with echomail and netmail messages, byte for byte, for
// tests, the packet generator tool and the benchmark.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/net_address.h"
#include "msgbase/packet_header.h"

namespace ek_test {

using ek::NetAddress;
using ek::PacketHeader;


struct PacketMessage {
  uint16_t type = 2;
  uint16_t origNet = 0;
  uint16_t origNode = 0;
  uint16_t destNet = 0;
  uint16_t destNode = 0;
  uint16_t attribute = 0;
  uint16_t cost = 0;
  std::string date = "01 Jan 93  12:00:00";
  std::string to = "All";
  std::string from = "John Doe";
  std::string subject = "Test";
  std::string text;  // without its NUL; lines end with CR
};

// The text of an echomail message: "AREA:tag", the body lines, a tear line,
// the origin line naming `origin`, SEEN-BY and PATH of `origin`. Body lines
// are separated by "\r" (a "\n" in `body` becomes "\r").
std::string EchomailText(std::string_view tag, std::string_view body, const NetAddress& origin,
                         std::string_view originName = "A test system");

class PacketBuilder {
 public:
  PacketBuilder(const NetAddress& from, const NetAddress& to);

  PacketBuilder& password(std::string_view password);
  PacketBuilder& productCode(uint8_t code);
  // Makes the header a type 2.2 header with points and domains.
  PacketBuilder& type22(uint16_t origPoint, uint16_t destPoint, std::string_view origDomain,
                        std::string_view destDomain);
  PacketBuilder& message(const PacketMessage& message);
  // Echomail from the packet's origin to its destination.
  PacketBuilder& echomail(std::string_view tag, std::string_view subject, std::string_view body);
  // Netmail from the packet's origin to net/node.
  PacketBuilder& netmail(uint16_t destNet, uint16_t destNode, std::string_view subject,
                         std::string_view body);
  // Bytes placed after the last message as they are (no message form).
  PacketBuilder& raw(std::string_view bytes);

  PacketHeader& header() { return header_; }
  const NetAddress& origin() const { return from_; }

  // The whole packet, with the two-byte end marker unless `endMarker` is false.
  std::string bytes(bool endMarker = true) const;

 private:
  NetAddress from_;
  NetAddress to_;
  PacketHeader header_;
  std::string body_;
};

// The packed form of one message (fixed part and five strings).
std::string PackedMessageBytes(const PacketMessage& message);

// The messages of a packet's bytes, read back into the builder's form; the
// reading stops at the end mark or at the first incomplete message.
// `endMarkAtEnd` tells whether the two zero bytes after the last message end
// the bytes.
std::vector<PacketMessage> ReadPacketMessages(std::string_view bytes, bool* endMarkAtEnd = nullptr);

// Writes bytes to a file (tests and tools only); false on failure.
bool WritePacketFile(const std::string& path, std::string_view bytes);

}  // namespace ek_test
