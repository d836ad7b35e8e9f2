// Change notices for directories (Linux inotify): the names made, removed or
// renamed in a watched directory, and the directory itself going away, by
// this process or any other. A directory cache that applies them needs no
// stat to know its listing is current.
//
// Only directories on local file systems are watched: on a network file
// system a change made by another machine is never reported.
//
// Where the kernel can, the notices are read ahead into memory shared with
// it (notice_ring.h), so that taking them costs no system call: storing a
// file in a watched directory queues a notice of it every time.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "platform/notice_ring.h"

namespace ek {

class DirWatch {
 public:
  DirWatch() = default;
  ~DirWatch();
  DirWatch(const DirWatch&) = delete;
  DirWatch& operator=(const DirWatch&) = delete;

  // A watch number for `dir`, or -1 when it cannot be watched (no notices on
  // this host or file system, a limit reached, or a watch already held on
  // the same directory under another path).
  int add(const std::string& dir);
  void remove(int wd);
  // Drops every watch.
  void reset();

  enum class Notice {
    Added,     // `name` made in the directory (no entry had the name)
    MovedIn,   // `name` renamed into the directory, maybe over an entry of that name
    Removed,   // `name` removed or renamed away
    Gone,      // the directory itself removed, renamed or unmounted
    Overflow,  // notices were lost (wd -1): trust nothing
  };
  // Hands every notice queued so far to `onNotice(wd, notice, name)`.
  void drain(const std::function<void(int, Notice, std::string_view)>& onNotice);

  // Whether notices are read ahead where the kernel can (on by default);
  // set before the first add().
  void setReadAhead(bool on) { readAhead_ = on; }
  bool readingAhead() const { return ring_.available(); }

 private:
  void hand(std::string_view bytes, const std::function<void(int, Notice, std::string_view)>& onNotice);
  void readQueued(const std::function<void(int, Notice, std::string_view)>& onNotice);
  // Whether the descriptor was made before a fork of which this is the child.
  bool inherited() const;

  int fd_ = -1;
  unsigned forksAtStart_ = 0;
  bool unavailable_ = false;
  bool readAhead_ = true;
  NoticeRing ring_;
  std::unordered_set<int> wds_;
};

}  // namespace ek
