// The packed message of a packet: a 14-byte fixed part followed by five
// NUL-terminated strings (date, to, from, subject, text).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ek {

constexpr size_t kPackedFixedSize = 14;
constexpr uint16_t kPackedMessageType = 2;

struct PackedMsgHeader {
  uint16_t messageType = kPackedMessageType;
  uint16_t origNode = 0;
  uint16_t destNode = 0;
  uint16_t origNet = 0;
  uint16_t destNet = 0;
  uint16_t attribute = 0;
  uint16_t cost = 0;
};

void EncodePackedHeader(const PackedMsgHeader& header, uint8_t out[kPackedFixedSize]);
void DecodePackedHeader(const uint8_t in[kPackedFixedSize], PackedMsgHeader& header);

// Position after the next NUL at or after `position`, when that NUL lies
// before `dataEnd`; nullptr otherwise (the string is not complete).
const char* NextPackedString(const char* position, const char* dataEnd);

// One packed message found in a buffer: the fixed part and where each of its
// strings begins. A string whose start is nullptr is not complete in the
// buffer, and neither is any string after it.
struct PackedMessageView {
  PackedMsgHeader fixed;
  const char* start = nullptr;
  const char* date = nullptr;
  const char* to = nullptr;
  const char* from = nullptr;
  const char* subject = nullptr;
  const char* text = nullptr;
  const char* end = nullptr;  // position after the text's NUL

  bool complete() const { return end != nullptr; }
};

// Reads the message at `start`. False when not even the fixed part and the
// first byte of the date lie before `dataEnd`; otherwise the view is filled as
// far as the strings are complete.
bool ReadPackedMessage(const char* start, const char* dataEnd, PackedMessageView& view);

// Appends one packed message: fixed part, then the five strings each with its
// NUL. The writers of outbound packets and the tests share it.
void AppendPackedMessage(std::string& out, const PackedMsgHeader& header, std::string_view date,
                         std::string_view to, std::string_view from, std::string_view subject,
                         std::string_view text);

}  // namespace ek
