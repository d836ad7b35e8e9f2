// Opening a control file in the outbound directory of a node, and adding
// lines to one.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <string_view>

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

// A flow-file line as lines are compared: without its line end (and the
// Ctrl-Z bytes an editor left), letter case ignored.
std::string FlowLineKey(std::string_view line);

// The keys of the lines a flow file holds (none for a missing file), so
// that a line it holds already is not added again: a run that ended after
// the line was written and before its job was marked done must not make
// the mailer send the file twice.
std::set<std::string> HeldFlowLines(Host& host, const std::string& path);

}  // namespace ek
