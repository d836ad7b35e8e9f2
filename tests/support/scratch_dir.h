// A scratch directory for tests: made under /tmp, removed with everything in
// it when the object goes. Relative names use "/" and may contain
// subdirectories, which writeFile() creates.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ek {

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // The host path of the directory, and of a name inside it.
  const std::string& path() const { return path_; }
  std::string path(std::string_view rel) const;

  void writeFile(std::string_view rel, std::string_view bytes) const;
  // The bytes of a file; empty when it does not exist (see exists()).
  std::string readFile(std::string_view rel) const;
  bool exists(std::string_view rel) const;
  void makeDir(std::string_view rel) const;
  // Names in the directory (or in a subdirectory), as spelt, sorted by bytes.
  std::vector<std::string> listNames(std::string_view rel = {}) const;

 private:
  std::string path_;
};

}  // namespace ek
