// The sender of an ARCmail bundle, read from its name.
#pragma once

#include <string_view>

#include "base/net_address.h"

namespace ek {

// The first eight characters of an ARCmail name are the sender's net and
// node differences to this node as two four-digit hexadecimal numbers;
// added to the main address (16-bit) they give the sender's net and node.
// A group that is not hexadecimal counts up to its first other character.
NetAddress BundleSender(const NetAddress& mainAddress, std::string_view name);

}  // namespace ek
