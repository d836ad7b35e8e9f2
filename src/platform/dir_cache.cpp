#include "platform/dir_cache.h"

#include <dirent.h>

#include <algorithm>

#include "platform/dos_name.h"

namespace ek {

bool DirCache::Stamp::operator==(const Stamp& o) const {
  return dev == o.dev && ino == o.ino && mtime.tv_sec == o.mtime.tv_sec &&
         mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
         ctime.tv_nsec == o.ctime.tv_nsec;
}

DirCache::Stamp DirCache::StampOf(const struct stat& st) {
  Stamp s;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  s.mtime = st.st_mtim;
  s.ctime = st.st_ctim;
  return s;
}

void DirCache::Add(Listing& l, const std::string& name) {
  auto& v = l.names[AsciiLower(name)];
  auto at = std::lower_bound(v.begin(), v.end(), name);
  if (at == v.end() || *at != name) v.insert(at, name);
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
    l.stamp = StampOf(before);
    while (struct dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      if (n == "." || n == "..") continue;
      Add(l, n);
    }
    ::closedir(d);
    if (::stat(dir.c_str(), &after) != 0) return false;
    out = std::move(l);
    if (StampOf(after) == out.stamp) return true;
  }
  return true;  // a directory that never holds still: use the last reading
}

std::optional<std::string> DirCache::find(const std::string& dir, std::string_view name) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    dirs_.erase(dir);
    return std::nullopt;
  }
  auto it = dirs_.find(dir);
  if (it == dirs_.end() || !(it->second.stamp == StampOf(st))) {
    Listing l;
    if (!read(dir, l)) {
      dirs_.erase(dir);
      return std::nullopt;
    }
    it = dirs_.insert_or_assign(dir, std::move(l)).first;
  }
  auto n = it->second.names.find(AsciiLower(name));
  if (n == it->second.names.end() || n->second.empty()) return std::nullopt;
  return n->second.front();
}

void DirCache::store(const std::string& dir, const struct stat& before,
                     const std::vector<std::string>& names) {
  struct stat after {};
  if (::stat(dir.c_str(), &after) != 0 || !(StampOf(after) == StampOf(before))) {
    dirs_.erase(dir);
    return;
  }
  Listing l;
  l.stamp = StampOf(before);
  for (const auto& n : names) Add(l, n);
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
  Add(it->second, name);
  it->second.stamp = StampOf(st);
}

void DirCache::noteRemoved(const std::string& dir, const std::string& name) {
  auto it = dirs_.find(dir);
  if (it == dirs_.end()) return;
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) {
    dirs_.erase(it);
    return;
  }
  auto n = it->second.names.find(AsciiLower(name));
  if (n != it->second.names.end()) {
    auto& v = n->second;
    v.erase(std::remove(v.begin(), v.end(), name), v.end());
    if (v.empty()) it->second.names.erase(n);
  }
  it->second.stamp = StampOf(st);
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

}  // namespace ek
