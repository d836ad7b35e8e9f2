// Fuzzing the reader of message date texts on any 20 bytes.
#include <algorithm>
#include <array>

#include "fuzz/fuzz_node.h"
#include "msgbase/message_date.h"
#include "platform/posix_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ek::PosixHost host;
  std::array<char, ek::kDateFieldSize> field{};
  std::copy_n(reinterpret_cast<const char*>(data), std::min(size, field.size()), field.begin());
  ek::ParseMessageDate(host, field);
  return 0;
}
