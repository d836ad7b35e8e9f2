// ARCmail bundle names: "%04x%04x.<day><sequence>", the stem being this
// node's net and node minus the destination's.
#pragma once

#include <string>
#include <string_view>

#include "base/net_address.h"

namespace ek {

// Own net minus destination net and own node minus destination node, each
// as a 16-bit two's-complement value in four lowercase hexadecimal digits:
// 1:105/6 to 1:105/10 gives "0000fffc", 1:105/6 to 1:104/6 "00010000".
std::string BundleStem(const NetAddress& own, const NetAddress& destination);

// True for a character that can end a bundle name: a digit, or a letter
// (letters follow "9" under new_archive_ext).
bool IsSequenceCharacter(char c);

// The sequence character after `current` (upper case): "0" to "9", then
// "A" to "Z" with new_archive_ext; after the last one "0" again.
char NextSequenceCharacter(char current, bool newArchiveExt);

}  // namespace ek
