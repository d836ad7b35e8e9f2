// Letter-case lookup of directory entries with a cache of directory listings.
//
// A listing is kept per directory together with the directory's identity and
// change times; it is used only while the directory shows the same stamp, so
// a file another process created later makes the directory look changed and
// the listing is read again. Changes this process makes are patched into the
// listing so that storing thousands of files in one directory does not re-read
// it for every new name.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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

class DirCache {
 public:
  // The spelling on disk of the entry of `dir` equal to `name` without regard
  // to case (the first in byte order when several are), or nothing.
  // `dirStat`, when given, is a stat of `dir` the caller has just taken; the
  // stamp the answer holds for is left in `stamp`.
  std::optional<std::string> find(const std::string& dir, std::string_view name,
                                  const struct stat* dirStat = nullptr, DirStamp* stamp = nullptr);

  // Records a listing just read by someone else (the wildcard search);
  // `before` is the directory's stat taken before reading it.
  void store(const std::string& dir, const struct stat& before, const std::vector<std::string>& names);

  // This process added or removed an entry of `dir`.
  void noteAdded(const std::string& dir, const std::string& name);
  void noteRemoved(const std::string& dir, const std::string& name);
  // Forgets a directory, and every directory below it.
  void forget(const std::string& dir);
  void clear() { dirs_.clear(); }

  // Bytes held by the listings' names.
  size_t bytesHeld() const;

 private:
  struct Listing {
    DirStamp stamp;
    NameSet names;
  };
  bool read(const std::string& dir, Listing& out);

  std::unordered_map<std::string, Listing> dirs_;
};

}  // namespace ek
