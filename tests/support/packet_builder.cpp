/*
 * Packs messages into type-2 packet bytes and reads them back. A PacketBuilder holds a header,
 * filled from the two addresses, and a body that message(), echomail(), netmail() and raw() extend
 * in the order of the calls. bytes() joins the two and changes neither, so a packet can be taken
 * at several stages. ReadPacketMessages walks the same layout in the other direction.
 */
#include "support/packet_builder.h"


#include <cstdio>
#include <fstream>

#include "msgbase/packed_message.h"

namespace ek_test {

using ek::AppendPackedMessage;
using ek::EncodePacketHeader;
using ek::kPacketHeaderSize;
using ek::NetAddress;
using ek::PackedMsgHeader;
using ek::PacketHeader;
using ek::SetPacketPassword;

std::string EchomailText(std::string_view tag, std::string_view body, const NetAddress& origin,
                         std::string_view originName) {
  std::string text = "AREA:";
  text += tag;
  text += '\r';
  for (char c : body) text += (c == '\n') ? '\r' : c;
  // The tear line has to begin a line of its own, so a body "Hi" gets a CR added while "Hi\n"
  // already ends in one. An empty body needs none, since the AREA line has just ended.
  if (!body.empty() && text.back() != '\r') text += '\r';
  char line[160];
  // The name is a string_view and need not end in NUL, hence the explicit length. The buffer holds
  // 159 characters, so the name must leave room for the address and the closing CR.
  std::snprintf(line, sizeof line, "--- \r * Origin: %.*s (%d:%d/%d)\r",
                static_cast<int>(originName.size()), originName.data(), origin.zone, origin.net,
                origin.node);
  text += line;
  std::snprintf(line, sizeof line, "SEEN-BY: %d/%d\r\x01PATH: %d/%d\r", origin.net, origin.node,
                origin.net, origin.node);
  text += line;
  return text;
}

PacketBuilder::PacketBuilder(const NetAddress& from, const NetAddress& to) : from_(from), to_(to) {
  header_.origZone = static_cast<uint16_t>(from.zone);
  header_.origNet = static_cast<uint16_t>(from.net);
  header_.origNode = static_cast<uint16_t>(from.node);
  header_.destZone = static_cast<uint16_t>(to.zone);
  header_.destNet = static_cast<uint16_t>(to.net);
  header_.destNode = static_cast<uint16_t>(to.node);
  header_.year = 1993;
  header_.month = 4;
  header_.day = 12;
  header_.hour = 10;
  header_.minute = 30;
  header_.second = 15;
  header_.productCode = 0xFE;
  header_.revision = 1;
}

PacketBuilder& PacketBuilder::password(std::string_view password) {
  SetPacketPassword(header_, password);
  return *this;
}

PacketBuilder& PacketBuilder::productCode(uint8_t code) {
  header_.productCode = code;
  return *this;
}

// Reuses the date fields: the points go into year and month, so type22(5, 0, ...) puts 5 and 0
// where the constructor had 1993 and 4.
PacketBuilder& PacketBuilder::type22(uint16_t origPoint, uint16_t destPoint,
                                     std::string_view origDomain, std::string_view destDomain) {
  header_.baud = 2;
  header_.year = origPoint;
  header_.month = destPoint;
  header_.day = header_.hour = header_.minute = header_.second = 0;
  // Clearing first keeps the tail of a longer domain from an earlier call out of the header. Eight
  // characters are kept at most, so "fidonet.org" is stored as "fidonet.".
  header_.origDomain.fill('\0');
  header_.destDomain.fill('\0');
  for (size_t i = 0; i < origDomain.size() && i < 8; ++i) header_.origDomain[i] = origDomain[i];
  for (size_t i = 0; i < destDomain.size() && i < 8; ++i) header_.destDomain[i] = destDomain[i];
  return *this;
}

PacketBuilder& PacketBuilder::message(const PacketMessage& message) {
  body_ += PackedMessageBytes(message);
  return *this;
}

PacketBuilder& PacketBuilder::echomail(std::string_view tag, std::string_view subject,
                                       std::string_view body) {
  PacketMessage m;
  m.origNet = static_cast<uint16_t>(from_.net);
  m.origNode = static_cast<uint16_t>(from_.node);
  m.destNet = static_cast<uint16_t>(to_.net);
  m.destNode = static_cast<uint16_t>(to_.node);
  m.subject = subject;
  // The sender, recipient and date keep the defaults of PacketMessage; a test that needs others
  // fills one in and calls message().
  m.text = EchomailText(tag, body, from_);
  return message(m);
}

PacketBuilder& PacketBuilder::netmail(uint16_t destNet, uint16_t destNode,
                                      std::string_view subject, std::string_view body) {
  PacketMessage m;
  m.origNet = static_cast<uint16_t>(from_.net);
  m.origNode = static_cast<uint16_t>(from_.node);
  m.destNet = destNet;
  m.destNode = destNode;
  m.to = "Sysop";
  m.subject = subject;
  for (char c : body) m.text += (c == '\n') ? '\r' : c;
  return message(m);
}

PacketBuilder& PacketBuilder::raw(std::string_view bytes) {
  body_.append(bytes.data(), bytes.size());
  return *this;
}

std::string PacketBuilder::bytes(bool endMarker) const {
  uint8_t head[kPacketHeaderSize];
  EncodePacketHeader(header_, head);
  std::string out(reinterpret_cast<const char*>(head), kPacketHeaderSize);
  out += body_;
  // The mark stands where the next message's type would be, so a reader sees type 0 and stops.
  if (endMarker) out.append(2, '\0');
  return out;
}

std::string PackedMessageBytes(const PacketMessage& m) {
  PackedMsgHeader fixed;
  fixed.messageType = m.type;
  fixed.origNode = m.origNode;
  fixed.destNode = m.destNode;
  fixed.origNet = m.origNet;
  fixed.destNet = m.destNet;
  fixed.attribute = m.attribute;
  fixed.cost = m.cost;
  std::string out;
  AppendPackedMessage(out, fixed, m.date, m.to, m.from, m.subject, m.text);
  return out;
}

std::vector<PacketMessage> ReadPacketMessages(std::string_view bytes, bool* endMarkAtEnd) {
  std::vector<PacketMessage> out;
  if (endMarkAtEnd) *endMarkAtEnd = false;
  if (bytes.size() < kPacketHeaderSize) return out;
  const char* end = bytes.data() + bytes.size();
  const char* at = bytes.data() + kPacketHeaderSize;
  ek::PackedMessageView view;
  // The length test comes first so that at[0] and at[1] lie inside the bytes. One nonzero byte is
  // enough for a message: 02 00 goes on, 00 00 ends the loop.
  while (end - at >= 2 && (at[0] != 0 || at[1] != 0) && ReadPackedMessage(at, end, view) &&
         view.complete()) {
    PacketMessage m;
    m.type = view.fixed.messageType;
    m.origNode = view.fixed.origNode;
    m.destNode = view.fixed.destNode;
    m.origNet = view.fixed.origNet;
    m.destNet = view.fixed.destNet;
    m.attribute = view.fixed.attribute;
    m.cost = view.fixed.cost;
    m.date = view.date;
    m.to = view.to;
    m.from = view.from;
    m.subject = view.subject;
    m.text = view.text;
    out.push_back(m);
    at = view.end;
  }
  // Exactly two bytes may remain, both zero. Bytes behind the mark, or a torn message that stopped
  // the loop, give false.
  if (endMarkAtEnd) *endMarkAtEnd = end - at == 2 && at[0] == 0 && at[1] == 0;
  return out;
}

bool WritePacketFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open leaves the stream in a fail state where write() does nothing, so this result
  // covers the open too.
  return static_cast<bool>(out);
}

}  // namespace ek_test
