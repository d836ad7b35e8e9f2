/*
 * Walks a packet with one moving offset and copies out the header fields and the messages. Word
 * checks no bounds, so ParsePacket tests the length before it reads; CString moves the offset only
 * when it finds the NUL. The first problem ends the walk with ok still false, and messages read
 * before it stay in the result.
 */
#include "support/packet_reader.h"

#include "base/little_endian.h"

namespace ek_test {

namespace {

constexpr size_t kHeaderSize = 58;

uint16_t Word(std::string_view bytes, size_t at) {
  return ek::Get16(reinterpret_cast<const uint8_t*>(bytes.data()), at);
}

bool CString(std::string_view bytes, size_t& at, std::string& out) {
  size_t nul = bytes.find('\0', at);
  if (nul == std::string_view::npos) return false;
  out = std::string(bytes.substr(at, nul - at));
  at = nul + 1;
  return true;
}

}  // namespace

ReadPacket ParsePacket(std::string_view bytes) {
  ReadPacket p;
  // The smallest packet is 60 bytes, which also covers the fixed header offsets read below.
  if (bytes.size() < kHeaderSize + 2) {
    p.problem = "shorter than a header and an end mark";
    return p;
  }
  p.origNode = Word(bytes, 0);
  p.destNode = Word(bytes, 2);
  p.type = Word(bytes, 18);
  p.origNet = Word(bytes, 20);
  p.destNet = Word(bytes, 22);
  std::string_view password = bytes.substr(26, 8);
  // A password of 8 characters has no NUL; find gives npos and substr keeps the whole field.
  p.password = std::string(password.substr(0, password.find('\0')));
  p.origZone = Word(bytes, 34);
  p.destZone = Word(bytes, 36);
  size_t at = kHeaderSize;
  for (;;) {
    if (at + 2 > bytes.size()) {
      p.problem = "no end mark";
      return p;
    }
    uint16_t type = Word(bytes, at);
    if (type == 0) {
      p.ok = at + 2 == bytes.size();
      if (!p.ok) p.problem = "bytes after the end mark";
      return p;
    }
    ReadPackedMsg m;
    // The fixed part is seven words, 14 bytes, counting the type already read.
    if (at + 14 > bytes.size()) {
      p.problem = "torn message header";
      return p;
    }
    m.type = type;
    m.origNode = Word(bytes, at + 2);
    m.destNode = Word(bytes, at + 4);
    m.origNet = Word(bytes, at + 6);
    m.destNet = Word(bytes, at + 8);
    m.attribute = Word(bytes, at + 10);
    m.cost = Word(bytes, at + 12);
    at += 14;
    if (!CString(bytes, at, m.date) || !CString(bytes, at, m.to) || !CString(bytes, at, m.from) ||
        !CString(bytes, at, m.subject) || !CString(bytes, at, m.text)) {
      p.problem = "torn message";
      return p;
    }
    p.messages.push_back(std::move(m));
  }
}

}  // namespace ek_test
