// Finding a writable directory for temporary files.
#pragma once

#include <string>

namespace ek {

class Host;

// Tries TMP, TEMP, ".\" and "\" in this order; the first that is an existing
// directory (or drive root) without the read-only attribute is copied to
// `directory` as a canonical host path ending in "/". False when none is.
bool FindTempDirectory(Host& host, std::string& directory);

}  // namespace ek
