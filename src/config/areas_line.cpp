/*
 * Reads lines of the areas file and splits them into fields. AreasLineReader goes through the file
 * in large chunks and reports where each line starts; ReadAreaLineAt later fetches a single line
 * from such a position. Both share the helpers for line ends and length limits, so they yield the
 * same text for the same line. ParseAreaLine and OriginTextOf then work on that text alone. The
 * reader holds a reference to the file, which must outlive it and must not be moved by others
 * while lines are read in order.
 */
#include "config/areas_line.h"

#include <algorithm>

#include "config/area_table.h"
#include "base/text_edit.h"

namespace ek {

namespace {

constexpr char kCtrlZ = 0x1A;
constexpr size_t kReadChunk = 64 * 1024;
// Bytes of a raw line worth keeping: one more than a line may hold, so that
// a CR right before the LF can still be told from a line that is too long.
constexpr size_t kRawLineKeep = kMaxAreaLineLength + 1;

// Removes a CR that ended the line and cuts the line to its length limit.
void FinishLine(std::string& line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > kMaxAreaLineLength) line.resize(kMaxAreaLineLength);
}

size_t FindLineEnd(const char* begin, const char* end) {
  return static_cast<size_t>(
      std::find_if(begin, end, [](char c) { return c == '\n' || c == kCtrlZ; }) - begin);
}

void AppendKept(std::string& line, const char* bytes, size_t count) {
  if (line.size() < kRawLineKeep) line.append(bytes, std::min(count, kRawLineKeep - line.size()));
}

}  // namespace

AreasLineReader::AreasLineReader(File& file) : file_(file), buffer_(kReadChunk) {
  int64_t start = file.tell();
  // Reported positions count from where the file stands now; a failed tell counts as 0.
  bufferStart_ = start > 0 ? static_cast<uint32_t>(start) : 0;
}

bool AreasLineReader::fill() {
  if (atEnd_) return false;
  // Moves past the chunk just used up, so length_ must be added before it is reset. On the first
  // call it is 0.
  bufferStart_ += static_cast<uint32_t>(length_);
  used_ = length_ = 0;
  long got = file_.read(buffer_.data(), buffer_.size());
  if (got <= 0) {
    atEnd_ = true;
    return false;
  }
  length_ = static_cast<size_t>(got);
  return true;
}

bool AreasLineReader::next(std::string& line, uint32_t& position) {
  line.clear();
  if (used_ == length_ && !fill()) return false;
  position = bufferStart_ + static_cast<uint32_t>(used_);
  for (;;) {
    const char* begin = buffer_.data() + used_;
    size_t stop = FindLineEnd(begin, buffer_.data() + length_);
    AppendKept(line, begin, stop);
    // A stop inside the buffer is a real line end. Otherwise the line runs on into the next chunk
    // and the loop collects more of it.
    if (used_ + stop < length_) {
      if (buffer_[used_ + stop] == kCtrlZ) {
        atEnd_ = true;
        // Marking the buffer as used up, together with atEnd_, makes the next call fail in fill(),
        // while text before the Ctrl-Z is still returned now.
        used_ = length_;
        if (line.empty()) return false;  // nothing before the Ctrl-Z
      } else {
        used_ += stop + 1;
      }
      break;
    }
    used_ = length_;
    if (!fill()) break;  // last line without a line end
  }
  FinishLine(line);
  return true;
}

bool ReadAreaLineAt(File& file, uint32_t position, std::string& line) {
  line.clear();
  if (!file.seek(position, Whence::Set)) return false;
  char raw[kRawLineKeep + 1];  // the kept bytes and their line end
  size_t have = 0;
  // A read may return fewer bytes than asked for, so it is repeated until the buffer is full or
  // the file ends.
  while (have < sizeof raw) {
    long got = file.read(raw + have, sizeof raw - have);
    if (got < 0) return false;
    if (got == 0) break;
    have += static_cast<size_t>(got);
  }
  size_t stop = FindLineEnd(raw, raw + have);
  // An empty line counts as read; only the end of the file or a Ctrl-Z at the position fails.
  if (stop == 0 && (have == 0 || raw[0] == kCtrlZ)) return false;
  AppendKept(line, raw, stop);
  FinishLine(line);
  return true;
}

bool ParseAreaLine(std::string_view line, AreaLineFields& fields) {
  fields = AreaLineFields();
  size_t at = SkipWhite(line, 0);
  if (at == line.size() || line[at] == ';' || line[at] == '%' || line[at] == '-') return false;
  if (line[at] == '#') {
    fields.passthrough = true;
    at = SkipWhite(line, at + 1);
  }
  // The comment is cut before the words are split, so a tag inside it is not taken. Without a
  // comment, npos is brought down to the line's size.
  line = line.substr(0, std::min(line.find_first_of(";%", at), line.size()));

  size_t end = WordEnd(line, at);
  // Only the stored copy is cut; end stays at the true end of the word, so the tag is looked for
  // behind all of it.
  fields.directory = std::string(line.substr(at, std::min(end - at, kMaxAreaWordLength)));
  TrimPath(fields.directory);

  at = SkipWhite(line, end);
  end = WordEnd(line, at);
  if (end == at) return false;
  fields.tag = std::string(line.substr(at, std::min(end - at, kMaxAreaWordLength)));
  fields.links = std::string(line.substr(end));
  return true;
}

std::string OriginTextOf(std::string_view firstLine) {
  std::string origin(firstLine.substr(0, firstLine.find('!')));
  if (origin.size() > kMaxOriginTextLength) origin.resize(kMaxOriginTextLength);
  TrimTrailingBlanks(origin);
  return origin;
}

}  // namespace ek
