// Files of checked records, as the progress records of a run keep them:
// each record is a kind byte, a 16-bit body length, the body and a CRC-16
// over the three, so that a record cut short by the end of a run (or
// damaged) is known and what follows it is dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ek {

// A record's bytes beyond its body.
constexpr size_t kCheckedRecordOverhead = 5;

// The body fields, little-endian; a text is its 16-bit length and bytes
// (cut at 65535 bytes).
void PutField16(std::string& out, uint16_t value);
void PutField32(std::string& out, uint32_t value);
void PutFieldText(std::string& out, std::string_view text);

// Appends one record of `kind` with `body` (at most 65535 bytes) to `out`.
void AppendCheckedRecord(std::string& out, uint8_t kind, std::string_view body);

// One record found by NextCheckedRecord.
struct CheckedRecord {
  uint8_t kind = 0;
  std::string_view body;
};

// The record at `at` in `bytes`; false when it is cut short or fails its
// check (the valid records end there). `at` moves past the record.
bool NextCheckedRecord(std::string_view bytes, size_t& at, CheckedRecord& record);

// Reads the fields of one record body in turn; ok() is false once any read
// went past its end, or when the body holds more than was read.
class FieldReader {
 public:
  explicit FieldReader(std::string_view body) : body_(body) {}
  uint8_t get8();
  uint16_t get16();
  uint32_t get32();
  std::string text();
  bool ok() const { return ok_ && at_ == body_.size(); }

 private:
  bool take(size_t n);
  std::string_view body_;
  size_t at_ = 0;
  bool ok_ = true;
};

}  // namespace ek
