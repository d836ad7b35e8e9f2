#include "platform/dir_cache.h"

#include <dirent.h>

#include "platform/dos_name.h"

namespace ek {

DirStamp DirStamp::Of(const struct stat& st) {
  DirStamp s;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  s.mtime = st.st_mtim;
  s.ctime = st.st_ctim;
  return s;
}

bool DirStamp::operator==(const DirStamp& o) const {
  return dev == o.dev && ino == o.ino && mtime.tv_sec == o.mtime.tv_sec &&
         mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
         ctime.tv_nsec == o.ctime.tv_nsec;
}

bool DirCache::read(const std::string& dir, Listing& out) {
  // Stat before and after reading: a directory that changed meanwhile is
  // read again so the stamp never claims more than the listing holds.
  for (int attempt = 0; attempt < 4; ++attempt) {
    struct stat before {}, after {};
    if (::stat(dir.c_str(), &before) != 0 || !S_ISDIR(before.st_mode)) return false;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return false;
    Listing l;
    l.stamp = DirStamp::Of(before);
    while (struct dirent* e = ::readdir(d)) {
      std::string_view n = e->d_name;
      if (n == "." || n == "..") continue;
      l.names.add(n);
    }
    ::closedir(d);
    if (::stat(dir.c_str(), &after) != 0) return false;
    out = std::move(l);
    if (DirStamp::Of(after) == out.stamp) return true;
  }
  return true;  // a directory that never holds still: use the last reading
}

std::optional<std::string> DirCache::find(const std::string& dir, std::string_view name,
                                          const struct stat* dirStat, DirStamp* stamp) {
  struct stat st {};
  if (dirStat) {
    st = *dirStat;
  } else if (::stat(dir.c_str(), &st) != 0) {
    dirs_.erase(dir);
    return std::nullopt;
  }
  if (!S_ISDIR(st.st_mode)) {
    dirs_.erase(dir);
    return std::nullopt;
  }
  auto it = dirs_.find(dir);
  if (it == dirs_.end() || !(it->second.stamp == DirStamp::Of(st))) {
    Listing l;
    if (!read(dir, l)) {
      dirs_.erase(dir);
      return std::nullopt;
    }
    it = dirs_.insert_or_assign(dir, std::move(l)).first;
  }
  if (stamp) *stamp = it->second.stamp;
  std::optional<std::string_view> spelt = it->second.names.find(name);
  if (!spelt) return std::nullopt;
  return std::string(*spelt);
}

void DirCache::store(const std::string& dir, const struct stat& before,
                     const std::vector<std::string>& names) {
  struct stat after {};
  if (::stat(dir.c_str(), &after) != 0 || !(DirStamp::Of(after) == DirStamp::Of(before))) {
    dirs_.erase(dir);
    return;
  }
  Listing l;
  l.stamp = DirStamp::Of(before);
  for (const auto& n : names) l.names.add(n);
  dirs_.insert_or_assign(dir, std::move(l));
}

void DirCache::noteAdded(const std::string& dir, const std::string& name) {
  auto it = dirs_.find(dir);
  if (it == dirs_.end()) return;
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) {
    dirs_.erase(it);
    return;
  }
  it->second.names.add(name);
  it->second.stamp = DirStamp::Of(st);
}

void DirCache::noteRemoved(const std::string& dir, const std::string& name) {
  auto it = dirs_.find(dir);
  if (it == dirs_.end()) return;
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) {
    dirs_.erase(it);
    return;
  }
  it->second.names.remove(name);
  it->second.stamp = DirStamp::Of(st);
}

void DirCache::forget(const std::string& dir) {
  const std::string prefix = dir == "/" ? "/" : dir + "/";
  for (auto it = dirs_.begin(); it != dirs_.end();) {
    if (it->first == dir || it->first.compare(0, prefix.size(), prefix) == 0)
      it = dirs_.erase(it);
    else
      ++it;
  }
}

size_t DirCache::bytesHeld() const {
  size_t n = 0;
  for (const auto& [dir, listing] : dirs_) n += dir.capacity() + listing.names.bytesHeld();
  return n;
}

}  // namespace ek
