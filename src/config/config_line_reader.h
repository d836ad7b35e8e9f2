// Line reader for the configuration text files: accepts CR LF and LF line
// ends and stops at a Ctrl-Z, as DOS text files end.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/host.h"

namespace ek {

class ConfigLineReader {
 public:
  // Lines longer than maxLength characters are cut there; the rest of such
  // a line is skipped, so it can never be read as a line of its own.
  ConfigLineReader(std::unique_ptr<File> file, size_t maxLength);

  // The next line without its line end, cut at a NUL byte. False at the end
  // of the file (or at a read error).
  bool next(std::string& line);
  // Whether the last line returned was cut at maxLength.
  bool lastLineCut() const { return cut_; }
  // Closes the file; next() returns false from then on.
  void close() {
    file_.reset();
    end_ = true;
  }

 private:
  int get();  // next byte, or -1 at the end

  std::unique_ptr<File> file_;
  size_t maxLength_;
  char buffer_[4096];
  size_t have_ = 0;
  size_t pos_ = 0;
  bool end_ = false;
  bool cut_ = false;
};

}  // namespace ek
