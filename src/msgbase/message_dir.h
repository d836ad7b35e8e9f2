// Message directories: naming, numbering and listing of *.MSG files.
// Message numbers are unsigned 16-bit values everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/path_text.h"

namespace ek {

class Host;
struct Log;

// Files above this size are never listed.
constexpr uint32_t kMaxListedMessageSize = 16384;

// "<directory>\<number>.Msg" (joined as base/path_text.h says), the number
// printed unsigned.
std::string MessageFileName(PathForm form, std::string_view directory, uint16_t number);
// The same into `out`, whose room is reused.
void SetMessageFileName(std::string& out, PathForm form, std::string_view directory, uint16_t number);

// One more than the highest message number in the directory (1 when empty,
// 0 when 65535 is taken and no number is left);
// zero-length digit-named files are deleted on the way. Names whose leading
// number is above 65535 are no message files and are passed over.
uint16_t NextMessageNumber(Host& host, std::string_view directory);

// The numbers of the directory's message files, at most `capacity`, in
// listing order (not sorted). A file above 16384 bytes is left out with the
// log line "!Warning: <dir>\<n>.Msg is too big".
std::vector<uint16_t> ListMessageNumbers(Host& host, Log& log, std::string_view directory,
                                         size_t capacity);

}  // namespace ek
