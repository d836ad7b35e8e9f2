// Choosing the ARCmail bundle of a destination and making sure the mailer
// sends it.
#pragma once

#include <string>

#include "base/net_address.h"

namespace ek {

struct RunState;

// `path` holds the outbound directory followed by "\" on entry and the full
// bundle path on return (the system's form, for log lines and AddToBundle).
// Empty bundles the mailer has sent are deleted on the way, and the bundle
// gets the next sequence character when today's has been sent or has
// grown past compressed_mail_max_bytes.
//
// With `attachMessage` a new bundle is announced by a file-attach netmail;
// otherwise the bundle's host path is listed ("#" line) in the
// destination's flow file, whose flavour is `flavour` unless one of any
// flavour exists. False when the flow file cannot be created.
bool PrepareBundle(RunState& run, std::string& path, const NetAddress& destination, char flavour,
                   bool attachMessage);

}  // namespace ek
