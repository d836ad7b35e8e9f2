#include "outbound/outbound_file.h"

namespace ek {

std::unique_ptr<File> OpenOutboundFile(Host& host, const std::string& directory, const std::string& path,
                                       OpenMode mode) {
  std::unique_ptr<File> file = host.open(path, mode);
  if (file || host.isDirectory(directory) || !host.makeDirectory(directory)) return file;
  return host.open(path, mode);
}

}  // namespace ek
