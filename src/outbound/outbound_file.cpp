#include "outbound/outbound_file.h"

namespace ek {

std::unique_ptr<File> OpenOutboundFile(Host& host, const std::string& directory, const std::string& path,
                                       OpenMode mode) {
  std::unique_ptr<File> file = host.open(path, mode);
  if (file || host.isDirectory(directory) || !host.makeDirectory(directory)) return file;
  return host.open(path, mode);
}

std::string LineBreakToAppend(Host& host, const std::string& path) {
  const int64_t length = host.fileSize(path);
  if (length <= 0) return "";
  std::unique_ptr<File> file = host.open(path, OpenMode::Read);
  char last = '\n';
  if (file && file->seek(length - 1) && file->read(&last, 1) == 1 && last != '\n') return "\n";
  return "";
}

}  // namespace ek
