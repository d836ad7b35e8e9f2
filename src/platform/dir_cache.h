// Letter-case lookup of directory entries with a cache of directory listings.
//
// A listing is kept per directory. Where the host reports changes to a
// directory (see dir_watch.h), the listing is watched: every name made,
// removed or renamed there, by any process, is applied to it, so it is
// current without asking the disk. Elsewhere the listing is kept with the
// directory's identity and change times and used only while the directory
// shows the same stamp, so a file another process created later makes the
// directory look changed and the listing is read again. Changes this process
// makes are patched into the listing so that storing thousands of files in
// one directory does not re-read it for every new name.
//
// Directories above the ones looked up (such as the ancestors of a drive
// root) are taken as they are: a watched listing is not asked whether its
// directory still lies under the same path when an ancestor that was never
// looked up is renamed.
//
// A watched listing may also hold an open handle of its directory, so that a
// file in it is opened, made or removed by its name relative to the handle
// instead of by a full path the kernel walks again each time. The handle goes
// with the listing: it is closed whenever the listing is dropped (its
// directory removed or moved, a name on its path changed, notices lost, the
// listings cleared, a child of a fork finding its parent's notices), so it
// names the directory the listing stands for.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/dir_watch.h"
#include "platform/made_names.h"
#include "platform/name_set.h"

namespace ek {

// What tells a directory's contents apart over time: its identity and its
// modification and change times.
struct DirStamp {
  dev_t dev = 0;
  ino_t ino = 0;
  struct timespec mtime {};
  struct timespec ctime {};
  static DirStamp Of(const struct stat& st);
  bool operator==(const DirStamp& o) const;
};

// The state of a directory's contents an answer was given in.
struct DirVersion {
  uint64_t generation = 0;  // of a watched listing; 0 when not watched
  DirStamp stamp;           // of the directory, when not watched
};

class DirCache {
 public:
  struct Listing {
    DirStamp stamp;
    NameSet names;
    int wd = -1;  // watch number, -1 when not watched
    uint64_t generation = 0;  // changes with every change to the names
    int handle = -1;          // see handle(); -1 when none is open
    bool handleTaken = false;  // a handle was opened for it (or tried) once
    uint64_t handleUse = 0;   // when the handle was last given out
  };

  DirCache();
  ~DirCache();
  DirCache(const DirCache&) = delete;
  DirCache& operator=(const DirCache&) = delete;

  // Applies the change notices that arrived; called before anything cached
  // is used.
  void sync();

  bool watched(const std::string& dir) {
    auto it = locate(dir);
    return it != dirs_.end() && it->second.wd >= 0;
  }

  struct Match {
    std::string name;  // as spelt on disk, or as asked when missing
    bool found = false;
    bool exact = false;
  };
  // For a watched directory, `name` looked up in its listing: the exact
  // spelling first, then without regard to case (NameSet::match). Nothing when not watched,
  // or when `dirStat` (a stat of `dir` just taken, if given) shows that the
  // path leads to another directory now.
  std::optional<Match> findWatched(const std::string& dir, std::string_view name,
                                   const struct stat* dirStat, DirVersion& version);

  // The spelling on disk of the entry of `dir` equal to `name` without regard
  // to case (the first in byte order when several are), or nothing.
  // `dirStat`, when given, is a stat of `dir` the caller has just taken; the
  // version the answer holds for is left in `version`.
  std::optional<std::string> find(const std::string& dir, std::string_view name,
                                  const struct stat* dirStat = nullptr, DirVersion* version = nullptr);
  // Whether `dir` still shows `version`.
  bool unchanged(const std::string& dir, const DirVersion& version);

  // A watched listing kept by a caller between calls, to be asked without
  // finding it by its path again: the watched listing of `dir`, or null. The
  // pointer stays good while drops() shows the count it was taken at; its
  // generation tells whether its names changed since.
  Listing* watchedListing(const std::string& dir) {
    auto it = locate(dir);
    return it != dirs_.end() && it->second.wd >= 0 ? &it->second : nullptr;
  }
  uint64_t drops() const { return drops_; }
  // This process added an entry to the directory of the watched listing `l`,
  // whose names.match() found it missing at `place`.
  void noteAdded(Listing& l, std::string_view name, const NameSet::Place& place) {
    l.names.add(name, place);
    made_.note(l.wd, name);
    changed(l);
  }

  // An open handle of `dir`, whose watched listing is `l` (one found or
  // given by this cache just now, so that it stands for `dir`), for calls
  // that name an entry relative to it; -1 when there is none. The handle
  // stays open while the listing is kept, up to mostHandles() at once: the
  // one given out least lately is closed to make room. A listing whose
  // handle was closed so, or could not be opened, gets none again: files
  // stored round robin in more directories than the bound would otherwise
  // open and close a handle for each file.
  int handle(Listing& l, const std::string& dir) {
    if (l.handle < 0) return openHandle(l, dir);
    l.handleUse = ++handleUses_;
    return l.handle;
  }
  // The number of handles kept open at most: 128, or an eighth of the
  // process's limit of open files when that is lower (the run also opens
  // packets, bundles and logs), none below two.
  size_t mostHandles() const { return mostHandles_; }

  // Records a listing just read by someone else (the wildcard search);
  // `before` is the directory's stat taken before reading it.
  void store(const std::string& dir, const struct stat& before, const std::vector<std::string>& names);

  // This process added or removed an entry of `dir`.
  void noteAdded(const std::string& dir, const std::string& name);
  void noteRemoved(const std::string& dir, const std::string& name);
  // Forgets a directory, and every directory below it.
  void forget(const std::string& dir);
  void clear();
  // Whether listings are watched where the host can (on by default).
  void setWatching(bool on) {
    clear();
    watching_ = on;
  }

  // Bytes held by the listings' names.
  size_t bytesHeld() const;

 private:
  using Map = std::map<std::string, Listing>;
  // The listing of `dir`, or end(). The few used last are tried first, the
  // last one first: a file's path asks for the same directories as the one
  // before.
  Map::iterator locate(const std::string& dir) {
    for (size_t i = 0; i < recent_.size(); ++i) {
      const Map::iterator r = recent_[i];
      if (r == dirs_.end() || r->first != dir) continue;
      std::copy_backward(recent_.begin(), recent_.begin() + static_cast<std::ptrdiff_t>(i),
                         recent_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      recent_[0] = r;
      return r;
    }
    auto it = dirs_.find(dir);
    if (it != dirs_.end()) {
      std::copy_backward(recent_.begin(), recent_.end() - 1, recent_.end());
      recent_[0] = it;
    }
    return it;
  }
  void forgetRecent(Map::iterator it) {
    for (Map::iterator& r : recent_) {
      if (r == it) r = dirs_.end();
    }
  }
  bool read(const std::string& dir, Listing& out);
  Map::iterator insert(const std::string& dir, Listing l);
  Map::iterator drop(Map::iterator it);
  void changed(Listing& l) { l.generation = ++generations_; }
  // The listing of a directory this process changed, for an add or remove
  // to be applied to: an unwatched one is stamped anew; end() when the
  // directory is not cached or is gone (then dropped).
  Map::iterator changedByUs(const std::string& dir);
  // Drops the listings of `dir` and of every directory below it.
  void forgetBelow(const std::string& dir);
  // handle() for a listing that holds none now.
  int openHandle(Listing& l, const std::string& dir);
  // Closes the handle `l` holds, if any.
  void closeHandle(Listing& l);
  void closeHandles();

  Map dirs_;
  std::array<Map::iterator, 4> recent_{dirs_.end(), dirs_.end(), dirs_.end(), dirs_.end()};  // of locate()
  std::unordered_map<int, Map::iterator> byWd_;  // the watched listings
  DirWatch watch_;
  MadeNames made_;  // names this process added to watched listings
  uint64_t generations_ = 0;
  uint64_t drops_ = 0;  // listings dropped so far (see watchedListing())
  bool watching_ = true;
  std::vector<Listing*> handled_;  // the listings holding a handle
  size_t mostHandles_ = 0;
  uint64_t handleUses_ = 0;
  std::string below_;  // a path put together in sync(), kept for its buffer
};

}  // namespace ek
