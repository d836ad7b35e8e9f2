// The PACK executor: carries out the routing command table in file order.
#pragma once

#include <functional>
#include <string_view>

namespace ek {

struct RunState;

// The netmail folder pass a netmail_scan command runs on its directory. It
// lives above the outbound code, so whoever starts the executor hands it in.
using NetmailFolderPass = std::function<void(RunState& run, std::string_view folder)>;

// Carries out every routing command. Without a folder pass (the PACK in the
// middle of a toss) netmail_scan commands are skipped, as they are anyway
// while the netmail-scan guard is set.
void RunPackCommands(RunState& run, const NetmailFolderPass& folderPass = {});

}  // namespace ek
