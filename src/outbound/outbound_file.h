// Opening a control file in the outbound directory of a node.
#pragma once

#include <memory>
#include <string>

#include "platform/host.h"

namespace ek {

// Opens the file in `mode`; when that fails because its directory (a zone
// directory, say) does not exist yet, the directory is made and the file
// opened once more.
std::unique_ptr<File> OpenOutboundFile(Host& host, const std::string& directory, const std::string& path,
                                       OpenMode mode);

}  // namespace ek
