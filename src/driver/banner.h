// The version text, the start-up banner and the usage text.
#pragma once

#include <string>

#include "base/version.h"

namespace ek {

// "EK [lite]  v1.31"
std::string MakeVersionText();

// The banner line and the empty line after it.
std::string BannerText(const std::string& versionText);

// The usage text, every line with its line ends.
const std::string& UsageText();

}  // namespace ek
