// Stored message files as the tests write them: a header with the fields a
// test names and the text after it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "msgbase/msg_header.h"

namespace ek::test {

// The bytes of a message file: the encoded header, the text and its NUL.
inline std::string MessageFileBytes(const MsgHeader& header, std::string_view text) {
  uint8_t bytes[kMsgHeaderSize];
  EncodeMsgHeader(header, bytes);
  std::string file(reinterpret_cast<const char*>(bytes), kMsgHeaderSize);
  file += text;
  file += '\0';
  return file;
}

// The header of a message file's bytes; an empty header when the file is
// shorter than one.
inline MsgHeader MessageFileHeader(std::string_view bytes) {
  MsgHeader h;
  if (bytes.size() >= kMsgHeaderSize) DecodeMsgHeader(reinterpret_cast<const uint8_t*>(bytes.data()), h);
  return h;
}

struct MessageNames {
  std::string_view from, to, subject, date;
};

// A header with its names, attribute and, for netmail, the net and node of
// both ends.
inline MsgHeader MessageHeader(const MessageNames& names, uint16_t attribute, uint16_t origNet = 0,
                               uint16_t origNode = 0, uint16_t destNet = 0, uint16_t destNode = 0) {
  MsgHeader h;
  SetField(h.from, names.from);
  SetField(h.to, names.to);
  SetField(h.subject, names.subject);
  SetField(h.date, names.date);
  h.origNet = origNet;
  h.origNode = origNode;
  h.destNet = destNet;
  h.destNode = destNode;
  h.attribute = attribute;
  return h;
}

}  // namespace ek::test
