/*
 * Moves bytes straight between the caller and a descriptor, repeating system calls until the count
 * is done, the file ends or an error stops it. Errors pass through fail(), which copies errno into
 * the int shared by lastError_. A failed write also sets writeFailed_, which nothing resets, so
 * flush() and close() still report it after later writes succeed. Memory of deleted objects waits
 * in a per-thread store for the next ones.
 */
#include "platform/posix_file.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

namespace ek {

namespace {

// The room of closed files, for the next opens of this thread.
struct SpareRoom {
  void* rooms[4];
  unsigned count;
};
constinit thread_local SpareRoom t_spare{};

}  // namespace

void* PosixFile::operator new(size_t size) {
  if (size == sizeof(PosixFile) && t_spare.count > 0) return t_spare.rooms[--t_spare.count];
  return ::operator new(size);
}

void PosixFile::operator delete(void* room, size_t size) {
  // A room joins the store of the deleting thread, whichever thread allocated it; a fifth one goes
  // to the heap.
  if (size == sizeof(PosixFile) && t_spare.count < std::size(t_spare.rooms)) {
    t_spare.rooms[t_spare.count++] = room;
    return;
  }
  ::operator delete(room);
}

PosixFile::PosixFile(int fd, std::shared_ptr<int> lastError)
    : fd_(fd), lastError_(std::move(lastError)) {}

PosixFile::~PosixFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool PosixFile::fail() {
  *lastError_ = errno;
  return false;
}

long PosixFile::read(void* buffer, size_t count) {
  if (fd_ < 0) {
    errno = EBADF;
    fail();
    return -1;
  }
  char* p = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < count) {
    ssize_t n = ::read(fd_, p + done, count - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      // After 300 bytes an error still returns 300, and only lastError_ tells of it; -1 means
      // nothing was read.
      fail();
      if (done == 0) return -1;
      break;
    }
  }
  return static_cast<long>(done);
}

long PosixFile::write(const void* buffer, size_t count) {
  if (fd_ < 0) {
    errno = EBADF;
    fail();
    return -1;
  }
  const char* p = static_cast<const char*>(buffer);
  size_t done = 0;
  while (done < count) {
    ssize_t n = ::write(fd_, p + done, count - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // A write that takes nothing sets no errno, so one is supplied, which makes it a short write
    // below.
    if (n == 0) errno = ENOSPC;
    fail();
    writeFailed_ = true;
    // A full disk or a file-size limit is a short write, as on DOS; other
    // failures with nothing written are errors.
    if (done > 0 || errno == ENOSPC || errno == EFBIG || errno == EDQUOT)
      return static_cast<long>(done);
    return -1;
  }
  return static_cast<long>(done);
}

// A false return may leave the first part of the bytes in the file. The descriptor's own position
// does not move.
bool PosixFile::writeAt(int64_t offset, std::string_view bytes) {
  if (fd_ < 0) {
    errno = EBADF;
    return fail();
  }
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = ENOSPC;
    writeFailed_ = true;
    return fail();
  }
  return true;
}

bool PosixFile::seek(int64_t offset, Whence whence) {
  int w = whence == Whence::Set ? SEEK_SET : whence == Whence::Current ? SEEK_CUR : SEEK_END;
  if (::lseek(fd_, static_cast<off_t>(offset), w) < 0) return fail();
  return true;
}

int64_t PosixFile::tell() {
  off_t at = ::lseek(fd_, 0, SEEK_CUR);
  if (at < 0) fail();
  return at;
}

int64_t PosixFile::size() {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    fail();
    return -1;
  }
  return st.st_size;
}

bool PosixFile::truncate(int64_t length) {
  if (::ftruncate(fd_, static_cast<off_t>(length)) != 0) return fail();
  return true;
}

bool PosixFile::flush() {
  // Writes go straight to the descriptor; nothing is held here.
  if (fd_ < 0) {
    errno = EBADF;
    return fail();
  }
  return !writeFailed_;
}

LockResult PosixFile::tryLock() {
  int rc;
  do {
    rc = ::flock(fd_, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) return LockResult::kLocked;
  // A lock held elsewhere is an ordinary answer, so lastError_ keeps its old value.
  if (errno == EWOULDBLOCK) return LockResult::kBusy;
  fail();
  return LockResult::kUnsupported;
}

bool PosixFile::close() {
  if (fd_ < 0) return false;
  int rc = ::close(fd_);
  // Cleared even when close fails: Linux has freed the number by then, and a second close from the
  // destructor could hit another file that was given it.
  fd_ = -1;
  if (rc != 0) {
    fail();
    return false;
  }
  return !writeFailed_;
}

}  // namespace ek
