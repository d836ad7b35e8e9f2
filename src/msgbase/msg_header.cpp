/*
 * Converts a stored message header between its struct and its 190-byte image. Both directions move
 * a cursor over the four text fields and then over thirteen 16-bit words, so the order of the
 * statements and of the two word lists is the disk layout itself. A separate test tells whether
 * the text fields are terminated.
 */
#include "msgbase/msg_header.h"

#include <cstring>

#include "base/little_endian.h"

namespace ek {

namespace {

// Header offsets of the fields after the four text fields.
constexpr size_t kTextFieldsEnd = 164;

void PutWord(uint8_t* at, uint16_t value) { Put16(at, 0, value); }
uint16_t GetWord(const uint8_t* at) { return Get16(at, 0); }

template <size_t N>
void PutField(uint8_t*& at, const std::array<char, N>& field) {
  // Copies the bytes after the NUL too, so decoding and encoding again gives back the same image.
  std::memcpy(at, field.data(), N);
  at += N;
}

template <size_t N>
void GetField(const uint8_t*& at, std::array<char, N>& field) {
  std::memcpy(field.data(), at, N);
  at += N;
}

template <size_t N>
bool FitsBeforeNul(const std::array<char, N>& field) {
  // FieldText returns all N characters when there is no NUL, so only an unterminated field fails:
  // a 19-character date passes, 20 characters do not.
  return FieldText(field).size() <= N - 1;
}

}  // namespace

void EncodeMsgHeader(const MsgHeader& header, uint8_t out[kMsgHeaderSize]) {
  uint8_t* at = out;
  PutField(at, header.from);
  PutField(at, header.to);
  PutField(at, header.subject);
  PutField(at, header.date);
  const uint16_t words[] = {
      header.timesRead,       header.destNode,        header.origNode,
      header.cost,            header.origNet,         header.destNet,
      header.dateWrittenDate, header.dateWrittenTime, header.dateArrivedDate,
      header.dateArrivedTime, header.replyTo,         header.attribute,
      header.nextReply,
  };
  // 164 + 13 * 2 = 190. This catches a word added or dropped, but not two words exchanged.
  static_assert(kTextFieldsEnd + sizeof(words) == kMsgHeaderSize);
  for (uint16_t word : words) {
    PutWord(at, word);
    at += 2;
  }
}

void DecodeMsgHeader(const uint8_t in[kMsgHeaderSize], MsgHeader& header) {
  const uint8_t* at = in;
  GetField(at, header.from);
  GetField(at, header.to);
  GetField(at, header.subject);
  GetField(at, header.date);
  // Must keep the encoder's order, in which destNode precedes origNode but origNet precedes
  // destNet.
  uint16_t* words[] = {
      &header.timesRead,       &header.destNode,        &header.origNode,
      &header.cost,            &header.origNet,         &header.destNet,
      &header.dateWrittenDate, &header.dateWrittenTime, &header.dateArrivedDate,
      &header.dateArrivedTime, &header.replyTo,         &header.attribute,
      &header.nextReply,
  };
  for (uint16_t* word : words) {
    *word = GetWord(at);
    at += 2;
  }
}

bool IsWellFormed(const MsgHeader& header) {
  return FitsBeforeNul(header.from) && FitsBeforeNul(header.to) &&
         FitsBeforeNul(header.subject) && FitsBeforeNul(header.date);
}

}  // namespace ek
