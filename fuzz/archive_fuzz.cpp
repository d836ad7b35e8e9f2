// Fuzzing the recognition of an archive's type by its first bytes and the
// walk over the member headers of an ARC archive, on any file.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "fuzz/fuzz_node.h"
#include "inbound/arc_method.h"
#include "config/config.h"
#include "inbound/archive_type.h"
#include "platform/posix_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ek::PosixHost host;
  static const std::string path = ek::fuzz::NodeDirectory() + "/bundle.mo0";
  const std::string_view bytes = ek::fuzz::Bytes(data, size);
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::unique_ptr<ek::File> file = host.open(path, ek::OpenMode::ReadPlain);
  if (!file) std::abort();
  std::string head(ek::kArchiveHeadSize, '\0');
  if (file->read(head.data(), head.size()) != static_cast<long>(head.size())) return 0;
  const int type = ek::RecogniseArchive(head);
  if (type == ek::kArcArc) {
    const int method = ek::HighestArcMethod(*file, head);
    if (method < 0 || method > 255) __builtin_trap();
  }
  return 0;
}
