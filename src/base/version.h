// The program's name and version, as the banner and the Via lines show them.
#pragma once

namespace ek {

constexpr const char* kProgramName = "EK [lite]";
constexpr int kVersionMajor = 1;
constexpr int kVersionMinor = 31;

}  // namespace ek
