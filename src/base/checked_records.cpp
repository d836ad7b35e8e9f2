/*
 * Frames record bodies with a length and a CRC, and takes them apart again. AppendCheckedRecord
 * wraps a body built with the PutField functions; NextCheckedRecord verifies a frame and gives a
 * view of its body, which FieldReader reads in the order the fields were put. The views point into
 * the caller's bytes, which must outlive them.
 */
#include "base/checked_records.h"

#include <algorithm>

#include "base/little_endian.h"
#include "base/tag_crc.h"

namespace ek {

namespace {

uint16_t Read16(std::string_view bytes, size_t at) {
  return Get16(reinterpret_cast<const uint8_t*>(bytes.data()), at);
}

}  // namespace

void PutField16(std::string& out, uint16_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8);
}

void PutField32(std::string& out, uint32_t value) {
  PutField16(out, static_cast<uint16_t>(value & 0xFFFF));
  PutField16(out, static_cast<uint16_t>(value >> 16));
}

void PutFieldText(std::string& out, std::string_view text) {
  text = text.substr(0, std::min<size_t>(text.size(), 0xFFFF));
  PutField16(out, static_cast<uint16_t>(text.size()));
  out.append(text);
}

void AppendCheckedRecord(std::string& out, uint8_t kind, std::string_view body) {
  // Cut first, so that the 16-bit length agrees with the bytes that follow.
  body = body.substr(0, std::min<size_t>(body.size(), 0xFFFF));
  const size_t start = out.size();
  out += static_cast<char>(kind);
  PutField16(out, static_cast<uint16_t>(body.size()));
  out.append(body);
  PutField16(out, Crc16Upper(0, std::string_view(out).substr(start)));
}

bool NextCheckedRecord(std::string_view bytes, size_t& at, CheckedRecord& record) {
  // Testing the position first keeps the unsigned subtraction from wrapping.
  if (at > bytes.size() || bytes.size() - at < kCheckedRecordOverhead) return false;
  const size_t length = Read16(bytes, at + 1);
  if (bytes.size() - at - kCheckedRecordOverhead < length) return false;
  const std::string_view checked = bytes.substr(at, 3 + length);
  if (Crc16Upper(0, checked) != Read16(bytes, at + 3 + length)) return false;
  record.kind = static_cast<uint8_t>(bytes[at]);
  record.body = checked.substr(3);
  // Moved only on success: a 4-byte body advances it by 9, while a failed record leaves it and the
  // output untouched.
  at += kCheckedRecordOverhead + length;
  return true;
}

// A failure is final: later reads give zero or empty text, so a caller can read all fields and
// test ok() once.
bool FieldReader::take(size_t n) {
  if (!ok_ || body_.size() - at_ < n) {
    ok_ = false;
    at_ = body_.size();
    return false;
  }
  return true;
}

uint8_t FieldReader::get8() {
  if (!take(1)) return 0;
  return static_cast<uint8_t>(body_[at_++]);
}

uint16_t FieldReader::get16() {
  if (!take(2)) return 0;
  const uint16_t value = Read16(body_, at_);
  at_ += 2;
  return value;
}

uint32_t FieldReader::get32() {
  // A statement of its own, because the low half must be read first.
  const uint32_t low = get16();
  return low | (static_cast<uint32_t>(get16()) << 16);
}

std::string FieldReader::text() {
  const size_t n = get16();
  if (!take(n)) return std::string();
  std::string out(body_.substr(at_, n));
  at_ += n;
  return out;
}

}  // namespace ek
