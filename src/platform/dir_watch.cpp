#include "platform/dir_watch.h"

#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace ek {

namespace {

// File systems whose every change passes through this machine's kernel.
bool LocalFileSystem(long type) {
  switch (static_cast<unsigned long>(type)) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x58465342:  // xfs
    case 0x9123683E:  // btrfs
    case 0x01021994:  // tmpfs
    case 0xF2F52010:  // f2fs
      return true;
    default:
      return false;
  }
}

constexpr uint32_t kMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                           IN_MOVE_SELF | IN_ONLYDIR;

}  // namespace

DirWatch::~DirWatch() { reset(); }

int DirWatch::add(const std::string& dir) {
  if (unavailable_) return -1;
  struct statfs fs {};
  if (::statfs(dir.c_str(), &fs) != 0 || !LocalFileSystem(fs.f_type)) return -1;
  if (fd_ < 0) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) {
      unavailable_ = true;
      return -1;
    }
  }
  int wd = ::inotify_add_watch(fd_, dir.c_str(), kMask);
  if (wd < 0) return -1;
  if (!wds_.insert(wd).second) return -1;  // the directory is watched under another path
  return wd;
}

void DirWatch::remove(int wd) {
  if (fd_ >= 0 && wds_.erase(wd)) ::inotify_rm_watch(fd_, wd);
}

void DirWatch::reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  wds_.clear();
}

void DirWatch::drain(const std::function<void(int, Notice, std::string_view)>& onNotice) {
  if (fd_ < 0 || wds_.empty()) return;
  constexpr size_t kLargest = sizeof(struct inotify_event) + NAME_MAX + 1;
  alignas(struct inotify_event) char buf[16 * kLargest];
  for (;;) {
    ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // EAGAIN: nothing queued
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(struct inotify_event)) <= n;) {
      struct inotify_event e;
      std::memcpy(&e, buf + at, sizeof e);
      const char* name = buf + at + sizeof e;
      at += static_cast<ssize_t>(sizeof e + e.len);
      if (e.mask & IN_Q_OVERFLOW) {
        onNotice(-1, Notice::Overflow, {});
      } else if (e.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED)) {
        if (e.mask & IN_IGNORED) wds_.erase(e.wd);
        onNotice(e.wd, Notice::Gone, {});
      } else if (e.len > 0) {
        std::string_view nm(name, ::strnlen(name, e.len));
        onNotice(e.wd, (e.mask & (IN_CREATE | IN_MOVED_TO)) ? Notice::Added : Notice::Removed, nm);
      }
    }
    // A read that left room for another notice took all there were.
    if (static_cast<size_t>(n) + kLargest <= sizeof buf) return;
  }
}

}  // namespace ek
