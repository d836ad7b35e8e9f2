// What the external command runner keeps for the life of the process.
#pragma once

#include <string>

namespace ek {

struct CommandRunnerState {
  // The located command interpreter (host path); empty until first needed.
  std::string interpreterPath;
  // Option text taken from COMSPEC after the path, with one trailing blank;
  // empty when there is none.
  std::string interpreterOptions;
};

}  // namespace ek
