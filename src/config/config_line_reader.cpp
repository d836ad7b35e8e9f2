/*
 * Turns the blocks of a file into lines in three layers: rawGet refills a 4096-byte buffer and
 * remembers the end or an error, get holds a Ctrl-Z back until the bytes behind it decide, and
 * next gathers a line. A last line without a line end is still returned.
 */
#include "config/config_line_reader.h"

namespace ek {

namespace {
constexpr int kCtrlZ = 0x1A;
}

ConfigLineReader::ConfigLineReader(std::unique_ptr<File> file, size_t maxLength)
    : file_(std::move(file)), maxLength_(maxLength) {}

int ConfigLineReader::rawGet() {
  if (end_) return -1;
  if (pos_ == have_) {
    long got = file_ ? file_->read(buffer_, sizeof buffer_) : -1;
    if (got <= 0) {
      failed_ = got < 0;
      end_ = true;
      return -1;
    }
    have_ = static_cast<size_t>(got);
    pos_ = 0;
  }
  return static_cast<unsigned char>(buffer_[pos_++]);
}

int ConfigLineReader::get() {
  if (pendingPos_ < pending_.size()) return static_cast<unsigned char>(pending_[pendingPos_++]);
  int c = rawGet();
  if (c != kCtrlZ) return c;
  // Look ahead: the Ctrl-Z ends the text when nothing but line ends, blanks
  // and Ctrl-Z follow it.
  pending_.clear();
  pendingPos_ = 0;
  for (;;) {
    int d = rawGet();
    if (d < 0) return -1;
    pending_.push_back(static_cast<char>(d));
    if (d != kCtrlZ && d != '\r' && d != '\n' && d != ' ' && d != '\t') return c;
  }
}

bool ConfigLineReader::next(std::string& line) {
  line.clear();
  cut_ = false;
  int c = get();
  if (c < 0) return false;
  bool nul = false;
  size_t length = 0;  // characters of the line, kept or not
  for (; c >= 0 && c != '\n'; c = get()) {
    if (c == 0) nul = true;
    if (nul) continue;
    // One character beyond maxLength_ is kept, so an exact fit plus CR loses the CR and is not
    // reported as cut; length shows whether that CR really ended the line.
    if (line.size() <= maxLength_) line.push_back(static_cast<char>(c));
    ++length;
  }
  if (!line.empty() && line.back() == '\r' && length == line.size()) line.pop_back();
  if (line.size() > maxLength_) {
    line.resize(maxLength_);
    cut_ = true;
  }
  return true;
}

}  // namespace ek
