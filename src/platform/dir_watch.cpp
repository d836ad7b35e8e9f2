#include "platform/dir_watch.h"

#include <pthread.h>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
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

// Processes made by fork: a child inherits the notice descriptor and the
// ring, which are the parent's own kernel objects. What the child read of
// them the parent would never see, and a watch the child removed would be
// gone for the parent too, so a child leaves them alone and starts afresh.
std::atomic<unsigned> forks{0};

void CountFork() { forks.fetch_add(1, std::memory_order_relaxed); }

unsigned ForksSoFar() {
  static const bool counting = ::pthread_atfork(nullptr, nullptr, CountFork) == 0;
  (void)counting;
  return forks.load(std::memory_order_relaxed);
}

constexpr uint32_t kMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                           IN_MOVE_SELF | IN_ONLYDIR;

}  // namespace

DirWatch::~DirWatch() { reset(); }

bool DirWatch::inherited() const { return fd_ >= 0 && forksAtStart_ != forks.load(std::memory_order_relaxed); }

int DirWatch::add(const std::string& dir) {
  if (inherited()) reset();
  if (unavailable_) return -1;
  struct statfs fs {};
  if (::statfs(dir.c_str(), &fs) != 0 || !LocalFileSystem(fs.f_type)) return -1;
  if (fd_ < 0) {
    forksAtStart_ = ForksSoFar();
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) {
      unavailable_ = true;
      return -1;
    }
    if (readAhead_) ring_.start(fd_);
  }
  int wd = ::inotify_add_watch(fd_, dir.c_str(), kMask);
  if (wd < 0) return -1;
  if (!wds_.insert(wd).second) return -1;  // the directory is watched under another path
  return wd;
}

void DirWatch::remove(int wd) {
  if (inherited()) return reset();
  if (fd_ >= 0 && wds_.erase(wd)) ::inotify_rm_watch(fd_, wd);
}

void DirWatch::reset() {
  // The ring's read holds the descriptor: it goes first. In a child of a
  // fork this closes only the child's copies; the parent's watches stay.
  ring_.stop();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  wds_.clear();
}

// Hands the notices in `bytes` (whole ones, as a read of the descriptor
// gives them) to `onNotice`; a watch the kernel dropped is forgotten.
void DirWatch::hand(std::string_view bytes, const std::function<void(int, Notice, std::string_view)>& onNotice) {
  const char* buf = bytes.data();
  const size_t n = bytes.size();
  for (size_t at = 0; at + sizeof(struct inotify_event) <= n;) {
    struct inotify_event e;
    std::memcpy(&e, buf + at, sizeof e);
    const char* name = buf + at + sizeof e;
    at += sizeof e + e.len;
    if (at > n) break;
    if (e.mask & IN_Q_OVERFLOW) {
      onNotice(-1, Notice::Overflow, {});
    } else if (e.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED)) {
      if (e.mask & IN_IGNORED) wds_.erase(e.wd);
      onNotice(e.wd, Notice::Gone, {});
    } else if (e.len > 0) {
      std::string_view nm(name, ::strnlen(name, e.len));
      const Notice notice = (e.mask & IN_CREATE)     ? Notice::Added
                            : (e.mask & IN_MOVED_TO) ? Notice::MovedIn
                                                     : Notice::Removed;
      onNotice(e.wd, notice, nm);
    }
  }
}

void DirWatch::readQueued(const std::function<void(int, Notice, std::string_view)>& onNotice) {
  constexpr size_t kLargest = sizeof(struct inotify_event) + NAME_MAX + 1;
  alignas(struct inotify_event) char buf[16 * kLargest];
  for (;;) {
    ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // EAGAIN: nothing queued
    hand(std::string_view(buf, static_cast<size_t>(n)), onNotice);
    // A read that left room for another notice took all there were.
    if (static_cast<size_t>(n) + kLargest <= sizeof buf) return;
  }
}

void DirWatch::drain(const std::function<void(int, Notice, std::string_view)>& onNotice) {
  if (fd_ < 0) return;
  if (inherited()) {
    // The listings were kept by the parent's notices; this process has none.
    reset();
    onNotice(-1, Notice::Overflow, {});
    return;
  }
  if (ring_.available()) {
    // The notices the kernel read ahead: no system call unless its read
    // stopped, when the rest is read here and the read armed again.
    switch (ring_.take([&](std::string_view bytes) { hand(bytes, onNotice); })) {
      case NoticeRing::Taken::kAll:
        return;
      case NoticeRing::Taken::kLost:
        onNotice(-1, Notice::Overflow, {});
        break;
      case NoticeRing::Taken::kRest:
        break;
    }
    readQueued(onNotice);
    ring_.rearm();
    return;
  }
  if (!wds_.empty()) readQueued(onNotice);
}

}  // namespace ek
