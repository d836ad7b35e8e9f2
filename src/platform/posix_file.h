// An open host file over a file descriptor. No buffering and no line-end
// translation: bytes go to the descriptor as given.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/host.h"

namespace ek {

class PosixFile : public File {
 public:
  // Takes ownership of `fd`; failing calls store their errno in `lastError`.
  PosixFile(int fd, std::shared_ptr<int> lastError);
  ~PosixFile() override;
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  // A file is opened and closed for every message stored: the room of a
  // few closed ones is kept for the next instead of going back to the heap.
  static void* operator new(size_t size);
  static void operator delete(void* room, size_t size);

  long read(void* buffer, size_t count) override;
  long write(const void* buffer, size_t count) override;
  // One positioned write (pwrite): no seek before it.
  bool writeAt(int64_t offset, std::string_view bytes) override;
  bool seek(int64_t offset, Whence whence = Whence::Set) override;
  int64_t tell() override;
  int64_t size() override;
  bool truncate(int64_t length) override;
  bool flush() override;
  bool close() override;
  // flock(2): released when the descriptor closes, also when the process dies.
  LockResult tryLock() override;

 private:
  bool fail();
  int fd_;
  bool writeFailed_ = false;
  std::shared_ptr<int> lastError_;
};

}  // namespace ek
