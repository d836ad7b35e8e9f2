/*
 * Answers name lookups from directory listings held in memory, reading a directory only when its
 * listing is absent or no longer valid. A watched listing is kept right by the notices sync()
 * applies, so sync() has to run before lookups; an unwatched one is checked against a fresh stat.
 * Listings enter through insert() and leave through drop() or clear(), which also keep the watch
 * table, the recent iterators, the open handles and the drop count in step. Each change of names
 * gives a listing a new generation, by which callers notice that an earlier answer is out of date.
 */
#include "platform/dir_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

#include "platform/dos_name.h"

namespace ek {

namespace {

// An eighth of the soft limit, at most 128: a limit of 256 gives 32, 1024 or more gives 128, and
// 15 gives a share of 1 and thus no handles. An unknown or unlimited limit gives 128.
size_t HandleBound() {
  constexpr size_t kMost = 128;
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kMost;
  const size_t share = static_cast<size_t>(limit.rlim_cur / 8);
  // Two at least: a rename holds the handles of both its directories.
  return share < 2 ? 0 : std::min(kMost, share);
}

}  // namespace

DirCache::DirCache() : mostHandles_(HandleBound()) {}

// A Listing holds its handle as a plain number and does not close it when destroyed.
DirCache::~DirCache() { closeHandles(); }

DirStamp DirStamp::Of(const struct stat& st) {
  DirStamp s;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  s.mtime = st.st_mtim;
  s.ctime = st.st_ctim;
  return s;
}

// Nanoseconds count as well, so two changes within one second can still be told apart where the
// file system records them.
bool DirStamp::operator==(const DirStamp& o) const {
  return dev == o.dev && ino == o.ino && mtime.tv_sec == o.mtime.tv_sec &&
         mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
         ctime.tv_nsec == o.ctime.tv_nsec;
}

void DirCache::sync() {
  bool lost = false;
  watch_.drain([&](int wd, DirWatch::Notice notice, std::string_view name) {
    if (notice == DirWatch::Notice::Overflow) {
      // Only noted here; clear() resets watch_, so it waits until the drain is over.
      lost = true;
      return;
    }
    // The notice of a name this process made: the listing holds it.
    if (notice == DirWatch::Notice::Added && made_.take(wd, name)) return;
    auto w = byWd_.find(wd);
    // The listing was dropped after this notice was queued.
    if (w == byWd_.end()) return;
    if (notice == DirWatch::Notice::Gone) {
      // A copy, because forget() frees the map entry that owns this string and still needs the
      // path afterwards.
      const std::string dir = w->second->first;
      forget(dir);
      return;
    }
    const Map::iterator it = w->second;
    const std::string& dir = it->first;
    if (notice == DirWatch::Notice::Removed) {
      it->second.names.remove(name);
      // Say this process removes "a" and makes it again before sync(): this notice takes "a" out
      // of the listing and its note with it, so the Added notice that follows is not swallowed and
      // puts "a" back.
      made_.forget(wd, name);
    } else
      it->second.names.add(name);
    changed(it->second);
    // Listings of a directory that was taken away or put under this name
    // describe some other directory now. A name just made had no entry
    // before it, and the notice of that entry's going came first.
    if (notice == DirWatch::Notice::Added) return;
    below_.assign(dir);
    // The root already ends in a slash: "/" and "tmp" give "/tmp", "/a" and "b" give "/a/b".
    if (dir != "/") below_ += '/';
    below_ += name;
    forgetBelow(below_);
  });
  if (lost) clear();
}

bool DirCache::read(const std::string& dir, Listing& out) {
  // Watch first: whatever changes while the directory is read is applied
  // afterwards.
  const int wd = watching_ ? watch_.add(dir) : -1;
  // Stat before and after reading: a directory that changed meanwhile is
  // read again so the stamp never claims more than the listing holds.
  for (int attempt = 0; attempt < 4; ++attempt) {
    struct stat before {}, after {};
    if (::stat(dir.c_str(), &before) != 0 || !S_ISDIR(before.st_mode)) break;
    DIR* d = ::opendir(dir.c_str());
    if (!d) break;
    Listing l;
    // The earlier stat is kept on purpose. If the fourth attempt is accepted although the
    // directory changed again, an unwatched listing carries a stamp that is already old, and the
    // next find() reads anew.
    l.stamp = DirStamp::Of(before);
    while (struct dirent* e = ::readdir(d)) {
      std::string_view n = e->d_name;
      if (n == "." || n == "..") continue;
      l.names.add(n);
    }
    ::closedir(d);
    if (::stat(dir.c_str(), &after) != 0) break;
    out = std::move(l);
    out.wd = wd;
    // A watched listing needs no quiet moment; the notices tell the rest.
    if (wd >= 0 || DirStamp::Of(after) == out.stamp || attempt == 3) return true;
  }
  // `out` may hold the listing of an earlier attempt here, so it counts only when true is
  // returned.
  watch_.remove(wd);
  return false;
}

// A listing being replaced must be unwatched, as it is in both callers: drop() removes a watch by
// its number, which could be the one `l` brings along.
DirCache::Map::iterator DirCache::insert(const std::string& dir, Listing l) {
  auto old = locate(dir);
  if (old != dirs_.end()) drop(old);
  changed(l);
  const int wd = l.wd;
  auto it = dirs_.emplace(dir, std::move(l)).first;
  // Map iterators stay valid while other entries come and go, so they can be kept here and in
  // recent_.
  if (wd >= 0) byWd_[wd] = it;
  return it;
}

// The entry is erased last, since the handle list, byWd_ and recent_ all refer to it until then.
// The iterator returned is the next entry, which forgetBelow() continues from.
DirCache::Map::iterator DirCache::drop(Map::iterator it) {
  closeHandle(it->second);
  if (it->second.wd >= 0) {
    watch_.remove(it->second.wd);
    byWd_.erase(it->second.wd);
  }
  forgetRecent(it);
  // Clears the notes of all directories; notices of names made here are then applied like those of
  // any other process.
  made_.clear();
  ++drops_;
  return dirs_.erase(it);
}

std::optional<DirCache::Match> DirCache::findWatched(const std::string& dir, std::string_view name,
                                                     const struct stat* dirStat,
                                                     DirVersion& version) {
  auto it = locate(dir);
  if (it == dirs_.end() || it->second.wd < 0) return std::nullopt;
  // Only the identity is compared. The times of a watched directory move with each entry made,
  // while its stamp is not renewed for that.
  if (dirStat && (dirStat->st_dev != it->second.stamp.dev || dirStat->st_ino != it->second.stamp.ino)) {
    drop(it);
    return std::nullopt;
  }
  version.generation = it->second.generation;
  Match m;
  bool exact = false;
  const std::optional<std::string_view> spelt = it->second.names.match(name, exact);
  m.name = spelt ? *spelt : name;
  m.found = spelt.has_value();
  m.exact = exact;
  return m;
}

std::optional<std::string> DirCache::find(const std::string& dir, std::string_view name,
                                          const struct stat* dirStat, DirVersion* version) {
  auto it = locate(dir);
  if (it == dirs_.end() || it->second.wd < 0) {
    struct stat st {};
    if (dirStat) {
      st = *dirStat;
    } else if (::stat(dir.c_str(), &st) != 0) {
      // A failed stat is treated as "not a directory", which drops the listing below.
      st.st_mode = 0;
    }
    if (!S_ISDIR(st.st_mode)) {
      if (it != dirs_.end()) drop(it);
      return std::nullopt;
    }
    if (it == dirs_.end() || !(it->second.stamp == DirStamp::Of(st))) {
      Listing l;
      if (!read(dir, l)) {
        if (it != dirs_.end()) drop(it);
        return std::nullopt;
      }
      it = insert(dir, std::move(l));
    }
  }
  if (version) {
    // Generations start at 1, so 0 can tell unchanged() to compare stamps instead.
    version->generation = it->second.wd >= 0 ? it->second.generation : 0;
    version->stamp = it->second.stamp;
  }
  std::optional<std::string_view> spelt = it->second.names.find(name);
  if (!spelt) return std::nullopt;
  return std::string(*spelt);
}

bool DirCache::unchanged(const std::string& dir, const DirVersion& version) {
  if (version.generation != 0) {
    auto it = locate(dir);
    // Generations are never reused, not even after clear(), so a listing dropped and read again
    // cannot pass for the old one.
    return it != dirs_.end() && it->second.generation == version.generation;
  }
  struct stat st {};
  return ::stat(dir.c_str(), &st) == 0 && DirStamp::Of(st) == version.stamp;
}

void DirCache::store(const std::string& dir, const struct stat& before,
                     const std::vector<std::string>& names) {
  auto it = locate(dir);
  const bool watched = it != dirs_.end() && it->second.wd >= 0;
  // A new watch comes before the second stat, so that nothing made since the
  // reading goes unnoticed.
  const int wd = watched ? it->second.wd : watching_ ? watch_.add(dir) : -1;
  struct stat after {};
  if (::stat(dir.c_str(), &after) != 0 || !(DirStamp::Of(after) == DirStamp::Of(before))) {
    // A watch added just now belongs to no listing yet and is removed here; that of an existing
    // listing goes with drop().
    if (!watched) watch_.remove(wd);
    if (it != dirs_.end()) drop(it);
    return;
  }
  NameSet set;
  for (const auto& n : names) set.add(n);
  if (watched) {
    made_.clear();
    // The path leads to another directory now, so the old handle is closed. handleTaken is reset
    // because the new directory has not had its one try.
    if (it->second.stamp.dev != after.st_dev || it->second.stamp.ino != after.st_ino) {
      closeHandle(it->second);
      it->second.handleTaken = false;
    }
    it->second.names = std::move(set);
    it->second.stamp = DirStamp::Of(before);
    changed(it->second);
    return;
  }
  Listing l;
  l.stamp = DirStamp::Of(before);
  l.names = std::move(set);
  l.wd = wd;
  insert(dir, std::move(l));
}

DirCache::Map::iterator DirCache::changedByUs(const std::string& dir) {
  auto it = locate(dir);
  if (it == dirs_.end() || it->second.wd >= 0) return it;
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) {
    drop(it);
    return dirs_.end();
  }
  // Our own change moved the directory's times; with the old stamp the next find() would read the
  // whole directory again.
  it->second.stamp = DirStamp::Of(st);
  return it;
}

void DirCache::noteAdded(const std::string& dir, const std::string& name) {
  auto it = changedByUs(dir);
  if (it == dirs_.end()) return;
  it->second.names.add(name);
  // Lets sync() pass over the notice of this name, which is still to come.
  made_.note(it->second.wd, name);
  changed(it->second);
}

// The removal's own notice is not held back: sync() applies it again and drops the listings at and
// below the removed path.
void DirCache::noteRemoved(const std::string& dir, const std::string& name) {
  auto it = changedByUs(dir);
  if (it == dirs_.end()) return;
  it->second.names.remove(name);
  made_.forget(it->second.wd, name);
  changed(it->second);
}

void DirCache::forget(const std::string& dir) {
  auto it = locate(dir);
  if (it != dirs_.end()) drop(it);
  forgetBelow(dir);
}

void DirCache::forgetBelow(const std::string& dir) {
  // The listings of `dir` and of what lies below it sort from `dir` on, up
  // to the first name not beginning with it.
  for (auto it = dirs_.lower_bound(dir);
       it != dirs_.end() && it->first.compare(0, dir.size(), dir) == 0;) {
    // Sharing the beginning is not enough. For "/a" the order is "/a", "/a-b", "/a/b", "/ab", so
    // strangers are stepped over rather than ending the loop. With "/" no slash follows the
    // prefix, hence its own test.
    const std::string& name = it->first;
    if (name.size() == dir.size() || name[dir.size()] == '/' || dir == "/")
      it = drop(it);
    else
      ++it;
  }
}

int DirCache::openHandle(Listing& l, const std::string& dir) {
  if (l.handleTaken || l.wd < 0 || mostHandles_ == 0) return -1;
  // Set before the attempt, so a failure uses up the listing's only try as well.
  l.handleTaken = true;
  if (handled_.size() >= mostHandles_) {
    auto oldest = std::min_element(handled_.begin(), handled_.end(), [](const Listing* a, const Listing* b) {
      return a->handleUse < b->handleUse;
    });
    closeHandle(**oldest);
  }
  // O_PATH gives a descriptor that only locates the directory, so no read permission on it is
  // needed. O_CLOEXEC keeps it out of programs the process starts.
  const int fd = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  // The directory the listing was read from, not one put at its path since
  // (whose notice is still to come).
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_dev != l.stamp.dev || st.st_ino != l.stamp.ino) {
    ::close(fd);
    return -1;
  }
  l.handle = fd;
  l.handleUse = ++handleUses_;
  // The pointer leads into a map entry, which stays put until erased; drop() and clear() close the
  // handle first.
  handled_.push_back(&l);
  return fd;
}

void DirCache::closeHandle(Listing& l) {
  if (l.handle < 0) return;
  ::close(l.handle);
  l.handle = -1;
  // Relies on every listing with an open handle being in handled_; erasing at end() would be
  // undefined.
  handled_.erase(std::find(handled_.begin(), handled_.end(), &l));
}

void DirCache::closeHandles() {
  // closeHandle() would erase from the vector being walked, so the handles are closed directly.
  for (Listing* l : handled_) {
    ::close(l->handle);
    l->handle = -1;
  }
  handled_.clear();
}

void DirCache::clear() {
  // One step is enough however many listings go, since holders of a listing pointer only compare
  // the count for equality.
  ++drops_;
  closeHandles();
  dirs_.clear();
  recent_.fill(dirs_.end());
  made_.clear();
  byWd_.clear();
  watch_.reset();
}

// Counts paths and names only; map nodes, the Listing structures and the side tables are left out.
size_t DirCache::bytesHeld() const {
  size_t n = 0;
  for (const auto& [dir, listing] : dirs_) n += dir.capacity() + listing.names.bytesHeld();
  return n;
}

}  // namespace ek
