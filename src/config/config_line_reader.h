// Line reader for the configuration text files: accepts CR LF and LF line
// ends and a final Ctrl-Z (one followed by nothing but line ends, blanks and
// further Ctrl-Z), as DOS editors end a text. A Ctrl-Z with more text behind
// it is an ordinary character, so a damaged file is not silently cut short.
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
  // Whether reading stopped at a read error rather than the end.
  bool failed() const { return failed_; }
  // Whether the last line returned was cut at maxLength.
  bool lastLineCut() const { return cut_; }
  // Closes the file; next() returns false from then on.
  void close() {
    file_.reset();
    end_ = true;
  }

 private:
  int get();     // next byte, or -1 at the end of the text
  int rawGet();  // next byte of the file, or -1 at its end

  std::unique_ptr<File> file_;
  size_t maxLength_;
  char buffer_[4096];
  size_t have_ = 0;
  size_t pos_ = 0;
  bool end_ = false;
  std::string pending_;  // bytes read ahead behind a Ctrl-Z that was not final
  size_t pendingPos_ = 0;
  bool cut_ = false;
  bool failed_ = false;
};

}  // namespace ek
