// A file path taken apart as DOS does: drive, directory, name, extension.
#pragma once

#include <string>
#include <string_view>

namespace ek {

struct PathParts {
  std::string drive;      // "C:" or empty
  std::string directory;  // up to and with the last "\" or "/", or empty
  std::string name;       // the file name without its extension
  std::string extension;  // from the last "." of the file name on, or empty
};

PathParts SplitPath(std::string_view path);

}  // namespace ek
