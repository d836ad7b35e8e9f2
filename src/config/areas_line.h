// Lines of the areas file: reading them (in order, or one at a stored
// position) and splitting an area line into its fields.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"

namespace ek {

// Reads text lines from the start of a file. CR LF and LF end a line, a
// Ctrl-Z ends the file; a line is cut to kMaxAreaLineLength characters and
// the rest of it up to its line end is passed over.
class AreasLineReader {
 public:
  explicit AreasLineReader(File& file);
  // The next line without its line end, and the position of its first byte;
  // false at the end of the file or on a read error.
  bool next(std::string& line, uint32_t& position);

 private:
  bool fill();

  File& file_;
  std::vector<char> buffer_;
  size_t used_ = 0;
  size_t length_ = 0;
  uint32_t bufferStart_ = 0;  // file position of buffer_[0]
  bool atEnd_ = false;
};

// One positioned read: the line that starts at the position, under the same
// rules as AreasLineReader. False when it cannot be read.
bool ReadAreaLineAt(File& file, uint32_t position, std::string& line);

// The fields of an area line; directory and tag are cut to
// kMaxAreaWordLength characters, links is the text after the tag with any
// ";" or "%" comment removed.
struct AreaLineFields {
  bool passthrough = false;
  std::string directory;
  std::string tag;
  std::string links;
};

// False when the line is passed over: empty, a ";", "%" or "-" line, or no
// tag. Words are separated by white space.
bool ParseAreaLine(std::string_view line, AreaLineFields& fields);

// The origin text of the first line: what stands before the first "!", cut
// to 60 characters, trailing blanks removed.
std::string OriginTextOf(std::string_view firstLine);

}  // namespace ek
