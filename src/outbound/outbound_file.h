// Opening a control file in the outbound directory of a node, and adding
// lines to one.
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

// "\n" when the file's last line has no line end yet, so that a line added
// after it would run into it (a flow or request file another program wrote);
// "" for a missing or empty file or one that ends in a line feed.
std::string LineBreakToAppend(Host& host, const std::string& path);

}  // namespace ek
