/*
 * Turns DOS-style path texts into host paths and carries out file, directory, clock, console and
 * child-process calls on them. A path call first goes through resolve(), which tries the
 * remembered directory texts, then the remembered directory parts, then looks up component by
 * component. at() then picks a directory handle or the full path for the system call. Calls that
 * add or remove a name tell the listing cache afterwards, so that later lookups agree with the
 * disk. Failures go through fail(), which keeps errno for lastErrorText(). The root, the current
 * directory of each drive and the current drive decide what a text means, so changing them drops
 * remembered texts.
 */
#include "platform/posix_host.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>

#include <dirent.h>

#include "base/format.h"
#include "platform/dos_name.h"
#include "platform/posix_file.h"

namespace ek {

namespace {

// Set by the signal handler and cleared only by takeBreak(); spawn() reads it without clearing.
// The type is one a handler may write while other code reads it.
volatile std::sig_atomic_t g_breakArrived = 0;

// DOS packed date and time of a file's local modification time.
DosStamp StampOfModification(const struct stat& st) {
  struct tm tm {};
  time_t t = st.st_mtim.tv_sec;
  localtime_r(&t, &tm);
  LocalTime lt;
  // struct tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
  lt.year = tm.tm_year + 1900;
  lt.month = tm.tm_mon + 1;
  lt.day = tm.tm_mday;
  lt.hour = tm.tm_hour;
  lt.minute = tm.tm_min;
  lt.second = tm.tm_sec;
  return PackDosStamp(lt);
}

// Does nothing but set the flag, because few functions may be called from within a signal handler.
extern "C" void OnBreakSignal(int) { g_breakArrived = 1; }

// Puts exactly one "/" between the two when `dir` has at most one at its end: "/" and "a" give
// "/a", "/d" and "a" give "/d/a". An empty `dir` counts as the root.
std::string Join(const std::string& dir, std::string_view name) {
  std::string out;
  out.reserve(dir.size() + 1 + name.size());
  out = dir;
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

// `path` made the path of its entry `name`, as Join gives it.
void AppendComponent(std::string& path, std::string_view name) {
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
}

// "/a/b" gives "/a"; "/a", "/" and a name without a slash give "/", so climbing ends at the root.
std::string ParentOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

// The character after the prefix must be a slash, or "/srv/data2" would count as lying under
// "/srv/data". `root` must have no trailing "/" except as "/" itself.
bool Under(const std::string& path, const std::string& root) {
  if (root == "/") return true;
  return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                          path[root.size()] == '/');
}

// Falls back to "/" when the working directory can't be read, so the result is never empty.
std::string CurrentHostDirectory() {
  char buf[PATH_MAX];
  if (::getcwd(buf, sizeof buf)) return buf;
  return "/";
}

// Lexical clean-up of a host directory name: absolute, single "/", no "."
// or ".." components, no trailing "/".
std::string NormalizeHost(std::string_view dir) {
  // Works on the text alone and never asks the disk, so links are not followed: "/a//b/../c/"
  // gives "/a/c", and ".." at the top is dropped.
  std::string text(dir);
  if (text.empty() || text[0] != '/') text = Join(CurrentHostDirectory(), text);
  std::vector<std::string> parts;
  size_t start = 0;
  // Runs one step past the end, so that the last component is taken without a slash behind it.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '/') {
      std::string c = text.substr(start, i - start);
      start = i + 1;
      if (c.empty() || c == ".") continue;
      if (c == "..") {
        if (!parts.empty()) parts.pop_back();
        continue;
      }
      parts.push_back(c);
    }
  }
  std::string out;
  for (const auto& c : parts) out += "/" + c;
  return out.empty() ? "/" : out;
}

// Gives 0 to 25 for a letter of either case, such as 2 for 'c' (99 - 32 = 67, 'C'), and -1 for
// anything else. Callers index the drive arrays with the result, so -1 must be sorted out first.
int DriveIndex(char drive) {
  if (drive >= 'a' && drive <= 'z') drive = static_cast<char>(drive - 32);
  if (drive < 'A' || drive > 'Z') return -1;
  return drive - 'A';
}

// Empties the directory open as `dir` (closed here), never
// following a link; false when an entry stays.
bool EmptyDirectoryAt(int dir) {
  // On success the stream owns the descriptor and closedir() closes it; only on failure does it
  // have to be closed here.
  DIR* d = ::fdopendir(dir);
  if (!d) {
    ::close(dir);
    return false;
  }
  bool all = true;
  while (struct dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    // The entry itself is examined, so a link to a directory counts as a plain entry and is
    // unlinked, and what it points to stays.
    if (::fstatat(::dirfd(d), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      // One failure doesn't end the loop: the remaining entries are still removed, and the caller
      // learns only that something stayed.
      all = false;
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      // O_NOFOLLOW makes the open fail should the directory have been swapped for a link since the
      // status was taken.
      int sub = ::openat(::dirfd(d), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      // The recursive call closes `sub` whatever happens. The directory itself is removed only
      // once it was emptied.
      if (sub < 0 || !EmptyDirectoryAt(sub) || ::unlinkat(::dirfd(d), name.c_str(), AT_REMOVEDIR) != 0)
        all = false;
    } else if (::unlinkat(::dirfd(d), name.c_str(), 0) != 0) {
      all = false;
    }
  }
  ::closedir(d);
  return all;
}

// Renames the entry `fromName` of the directory `fromDir` (a handle, or
// AT_FDCWD for a full path) likewise.
bool RenameNoReplace(int fromDir, const char* fromName, int toDir, const char* toName) {
#ifdef RENAME_NOREPLACE
  // With this flag the kernel checks for the target and renames in one step, so no other process
  // can slip a file in between.
  if (::renameat2(fromDir, fromName, toDir, toName, RENAME_NOREPLACE) == 0) return true;
  // These three errors mean that the call or flag isn't supported here, and lead on to the
  // fallback. Any other is the real answer, left in errno for the caller.
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
#endif
  // Without kernel support: a hard link cannot replace an existing name.
  struct stat st {};
  if (::fstatat(fromDir, fromName, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  // Directories can't be given hard links, so they go straight to the check below.
  if (!S_ISDIR(st.st_mode)) {
    if (::linkat(fromDir, fromName, toDir, toName, 0) == 0) {
      if (::unlinkat(fromDir, fromName, 0) == 0) return true;
      // The old name could not be removed, so the new link is taken back, or the file would keep
      // two names. The first errno is saved because the second unlinkat() may overwrite it.
      int e = errno;
      ::unlinkat(toDir, toName, 0);
      errno = e;
      return false;
    }
    // These errors would stop a rename too. Others, such as EPERM from a file system without hard
    // links, leave the plain rename to try.
    if (errno == EEXIST || errno == ENOENT || errno == EXDEV || errno == EACCES) return false;
  }
  // renameat() would silently replace an existing file or an empty directory, so the target is
  // looked for first.
  if (::fstatat(toDir, toName, &st, AT_SYMLINK_NOFOLLOW) == 0) {
    errno = EEXIST;
    return false;
  }
  return ::renameat(fromDir, fromName, toDir, toName) == 0;
}

}  // namespace

PosixHost::PosixHost() {
  // A file-size limit must give a short write, and a console pipe that went
  // away a failed print, not the end of the process between two writes.
  struct sigaction sa {};
  sa.sa_handler = SIG_IGN;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGXFSZ, &sa, nullptr);
  ::sigaction(SIGPIPE, &sa, nullptr);
  // Taken once at the start; clearToEndOfLine() goes by it from then on.
  consoleIsTerminal_ = ::isatty(STDOUT_FILENO) == 1;

  for (int i = 0; i < 26; ++i) {
    std::string name = "EK_DRIVE_";
    name += static_cast<char>('A' + i);
    const char* value = std::getenv(name.c_str());
    // An unset and an empty variable both leave the drive unmapped, with "" as root and current
    // directory.
    root_[i] = (value && *value) ? NormalizeHost(value) : std::string();
    cwd_[i] = root_[i];
  }
  // Must come after the loop, which set this to the root of C. Drive C may thus have a current
  // directory without a root, or one outside its root.
  cwd_['C' - 'A'] = CurrentHostDirectory();
}

// A character that is no letter is ignored. Texts remembered for directories may have been read
// against the old root, so they are dropped; the keys in paths_ begin with a host directory and
// keep their meaning.
void PosixHost::mapDrive(char letter, std::string hostDir) {
  int i = DriveIndex(letter);
  if (i < 0) return;
  root_[i] = NormalizeHost(hostDir);
  cwd_[i] = root_[i];
  texts_.clear();
}

std::string PosixHost::driveRoot(char letter) const {
  int i = DriveIndex(letter);
  return i < 0 ? std::string() : root_[i];
}

// Needs an upper-case letter, since it is used as an index without a check. The drive is marked
// before the notice goes out, so a sink that comes back with the same drive gets no second notice.
void PosixHost::noteUnmapped(char drive) {
  const int i = drive - 'A';
  if (unmappedNoted_[i]) return;
  unmappedNoted_[i] = true;
  if (notices_) {
    notices_(Format("!Drive %c: names no directory: set EK_DRIVE_%c to the directory it stands for",
                    drive, drive));
  }
}

// Takes the error from errno, so nothing that may change errno can come between the failed call
// and this one. Always returns false, which lets callers write "return fail()".
bool PosixHost::fail() {
  *lastError_ = errno;
  return false;
}

// Asks in order of cost: a watched listing, then an exact probe on disk, then a listing searched
// without regard to case. When none knows the name, the result keeps it as written with `found`
// false.
PosixHost::Lookup PosixHost::lookup(const std::string& dir, std::string_view name,
                                    const struct stat* dirStat, bool createNew, bool trusted) {
  Lookup l;
  // A watched listing answers for its path only while every directory on
  // the way to it was answered from a watched listing too; otherwise a stat
  // shows whether the path still leads to the same directory.
  struct stat st {};
  if (cache_.watched(dir)) {
    if (!trusted && !dirStat) {
      if (::stat(dir.c_str(), &st) != 0) st = {};
      dirStat = &st;
    }
    // With a trusted way to `dir` no status is passed, which saves a stat() for each component.
    if (auto m = cache_.findWatched(dir, name, trusted ? nullptr : dirStat, l.version)) {
      l.name = std::move(m->name);
      l.found = m->found;
      l.exact = m->exact;
      l.versioned = true;
      return l;
    }
  }
  l.name = name;
  // A name about to be made with O_EXCL needs no exact probe: an existing
  // exact spelling makes the create fail by itself, and the listing tells
  // about case variants.
  if (!createNew) {
    // lstat() makes a dangling link count as an existing entry.
    if (::lstat(Join(dir, name).c_str(), &st) == 0) {
      l.found = l.exact = true;
      return l;
    }
  }
  // A name without ASCII letters has no other spelling, so the listing could add nothing to the
  // exact probe.
  if (HasAsciiLetter(name)) {
    if (auto spelt = cache_.find(dir, name, dirStat, &l.version)) {
      l.found = true;
      l.exact = *spelt == name;
      l.versioned = true;
      l.name = std::move(*spelt);
    }
  }
  return l;
}

// The short way for a text whose directory part was seen before: one listing is searched for the
// last component and no component is walked. Returning false only means that resolve() must do the
// full work.
bool PosixHost::resolveKnown(std::string_view text, Resolved& r) {
  const size_t sep = LastSeparator(text);
  if (sep == std::string_view::npos) return false;
  const std::string_view leaf = text.substr(sep + 1);
  // These change the directory or name none, so the text before the separator would not be the
  // parent.
  if (leaf.empty() || leaf == "." || leaf == "..") return false;
  const DirTextCache::Entry* known = texts_.find(text.substr(0, sep), cache_);
  if (!known) return false;
  bool exact = false;
  // Without a match `r.place` keeps where the name belongs, which open() hands to the cache if it
  // creates the file.
  const std::optional<std::string_view> spelt = known->listing->names.match(leaf, exact, &r.place);
  const std::string_view name = spelt ? *spelt : leaf;
  // `r` may still hold the path of an earlier open(), so its fields are assigned anew here; a
  // value left over would belong to another file.
  r.path.assign(known->host);
  AppendComponent(r.path, name);
  r.parent.assign(known->host);
  r.leaf.assign(name);
  r.written.assign(leaf);
  r.drive = known->drive;
  // A missing leaf is an answer too: the path is then the known directory plus the name as
  // written.
  r.found = spelt.has_value();
  r.unmapped = false;
  r.parentListing = known->listing;
  r.listing = known->listing;
  return true;
}

void PosixHost::rememberDirectoryText(std::string_view dirText, const Resolved& r,
                                      const std::vector<PathCache::Check>& checks) {
  DirTextCache::Entry e;
  e.listing = cache_.watchedListing(r.parent);
  if (!e.listing) return;
  // An entry has room for a fixed number of checks; a deeper directory is simply not remembered.
  if (checks.size() > e.checks.size()) return;
  for (const PathCache::Check& c : checks) {
    if (c.version.generation == 0) return;
    const DirCache::Listing* l = cache_.watchedListing(c.dir);
    // The listing must still be in the generation that answered, or the entry would vouch for
    // something seen in an older state.
    if (!l || l->generation != c.version.generation) return;
    e.checks[e.checkCount++] = {l, l->generation};
  }
  e.host = r.parent;
  e.drive = r.drive;
  // The entry points at listings the cache owns; the count is taken along to show whether any has
  // been dropped since.
  e.drops = cache_.drops();
  texts_.store(dirText, std::move(e));
}

void PosixHost::resolve(std::string_view text, bool createNew, Resolved& r) {
  // Brings the cache up to date before any listing is believed, on the short way too.
  cache_.sync();
  if (resolveKnown(text, r)) return;
  DosPath& p = parsed_;
  ParseDosPath(text, p);
  r = Resolved();
  r.drive = p.drive ? p.drive : drive_;
  const int di = r.drive - 'A';
  const std::string& root = root_[di];
  std::string cur;
  // Room for the whole path as found, which is mostly as long as written.
  cur.reserve(std::max(root.size(), cwd_[di].size()) + text.size() + 2);
  switch (p.anchor) {
    case DosPath::Anchor::HostRoot: cur = std::string(1, '/'); break;
    case DosPath::Anchor::DriveRoot: cur = root; break;
    case DosPath::Anchor::Relative: cur = cwd_[di]; break;
  }
  // Reached for a drive without a root, or without a current directory when the path is relative.
  // errno is set after the notice, because the sink may change it.
  if (cur.empty()) {
    // Every call on "" fails with ENOENT; nothing is made anywhere.
    noteUnmapped(r.drive);
    r.unmapped = true;
    errno = ENOENT;
    return;
  }
  // Where ".." stops. With root "/srv/c" and current directory "/srv/c/a", "..\..\x" gives
  // "/srv/c/x". A current directory outside the root may climb up to "/".
  const std::string_view floor =
      (p.anchor != DosPath::Anchor::HostRoot && !root.empty() && Under(cur, root)) ? std::string_view(root) : "/";
  // Equal to cur.size() as long as everything so far exists. With "/d" and a missing "x", `cur`
  // becomes "/d/x" while this stays 2, so further names are appended without a lookup. A ".." back
  // to "/d" makes the two equal again and lookups resume.
  size_t foundLength = cur.size();  // leading part of `cur` known to exist

  // The directory part of a path without "." or ".." is remembered once
  // resolved (see path_cache.h).
  const size_t dirParts = p.parts.empty() ? 0 : p.parts.size() - 1;
  bool plain = dirParts > 0;
  for (size_t i = 0; plain && i < dirParts; ++i) plain = p.parts[i] != "." && p.parts[i] != "..";
  std::string& key = pathKey_;
  struct stat dirStat {};
  bool haveDirStat = false;
  bool trusted = true;  // every directory so far answered from a watched listing
  size_t first = 0;
  const PathCache::Entry* dirEntry = nullptr;  // of the directory part, once resolved
  if (plain) {
    // The key is the starting host directory and the parts, split by a zero byte, which no host
    // name can hold. As the start is in it, the same relative text under another current directory
    // gets another key.
    key = cur;
    for (size_t i = 0; i < dirParts; ++i) {
      key += '\0';
      key += p.parts[i];
    }
    if ((dirEntry = paths_.find(key, cache_, dirStat, haveDirStat))) {
      // The whole directory part is known, so the loop below starts at the last component.
      cur = dirEntry->resolved;
      foundLength = cur.size();
      first = dirParts;
      trusted = !haveDirStat;  // an entry whose checks cover every component
    }
  }
  std::vector<PathCache::Check> checks;
  bool complete = true;  // every component left a version to check
  bool dirTrusted = false;  // `trusted` once the directory part was resolved
  for (size_t i = first; i < p.parts.size(); ++i) {
    const std::string_view part = p.parts[i];
    const bool leaf = i + 1 == p.parts.size();
    if (part == ".") continue;
    if (part == "..") {
      // Purely textual: one component comes off `cur`, even if it was a link.
      if (cur != floor) cur = ParentOf(cur);
      foundLength = std::min(foundLength, cur.size());
      continue;
    }
    if (leaf) dirTrusted = trusted;
    if (foundLength == cur.size()) {
      // The status at hand describes the full directory part, so it fits only the lookup of the
      // last component.
      Lookup l = lookup(cur, part, leaf && haveDirStat ? &dirStat : nullptr, leaf && createNew,
                        trusted);
      // One answer from elsewhere ends the trust for all components after it, as the path might
      // now lead to another directory.
      if (!l.versioned || l.version.generation == 0) trusted = false;
      // A watched listing that answered for the leaf, found or not, stands
      // for its directory now.
      if (leaf && l.version.generation != 0) r.listing = cache_.watchedListing(cur);
      if (!leaf && l.found) {
        if (l.versioned)
          checks.push_back({cur, l.version});
        else
          complete = false;
      }
      AppendComponent(cur, l.name);
      if (l.found) foundLength = cur.size();
    } else {
      AppendComponent(cur, part);
    }
    // Stored only when walked from the start and when the result is an existing directory. The
    // status taken here then also serves the lookup of the last component.
    if (plain && first == 0 && i + 1 == dirParts && foundLength == cur.size() &&
        ::stat(cur.c_str(), &dirStat) == 0 && S_ISDIR(dirStat.st_mode)) {
      dirEntry = &paths_.store(key, cur, std::move(checks), complete);
      haveDirStat = true;
    }
  }
  r.found = foundLength == cur.size();
  // For a root the leaf stays empty; remove(), removeTree() and rename() refuse such a path by
  // that sign.
  if (cur == "/" || cur == floor) {
    r.parent = cur;
  } else {
    const size_t slash = cur.rfind('/');
    // "/a" has its only slash at 0 and gets the parent "/", not an empty one.
    r.parent.assign(cur, 0, slash == 0 ? 1 : slash);
    r.leaf.assign(cur, slash + 1);
  }
  if (!p.parts.empty() && p.parts.back() != "." && p.parts.back() != "..")
    r.written = p.parts.back();
  r.path = std::move(cur);
  // A directory found through watched listings only, by a text that names
  // its file last, is known by that text from now on.
  const size_t sep = LastSeparator(text);
  // Demands one check for each directory component, and that the text after its last separator is
  // the last component as parsed; only then does the text before it name exactly `r.parent`.
  if (dirEntry && dirEntry->complete && dirTrusted && dirEntry->checks.size() == dirParts &&
      !r.written.empty() && sep != std::string_view::npos && text.substr(sep + 1) == r.written)
    rememberDirectoryText(text.substr(0, sep), r, dirEntry->checks);
}

// The name in the result points into `leaf` or `path`, so those strings must outlive it; callers
// keep their Resolved in a variable for this. An empty leaf or a missing handle leads to the full
// path.
PosixHost::At PosixHost::at(const Resolved& r, const std::string& leaf, const std::string& path) {
  if (r.listing && !leaf.empty()) {
    const int dir = cache_.handle(*r.listing, r.parent);
    if (dir >= 0) return {dir, leaf.c_str()};
  }
  return {AT_FDCWD, path.c_str()};
}

std::string PosixHost::hostPath(std::string_view path) { return resolve(path).path; }

std::unique_ptr<File> PosixHost::open(std::string_view path, OpenMode mode) {
  // The room of the path opened before is reused; an open from within this
  // one (by a notice sent while resolving) takes its own.
  std::optional<Resolved> nested;
  Resolved& r = opening_ ? nested.emplace() : opened_;
  // Puts the flag back on every way out, so that a nested open() leaves it set for the outer one.
  struct Opening {
    bool& flag;
    const bool was;
    ~Opening() { flag = was; }
  } opening{opening_, opening_};
  opening_ = true;
  resolve(path, mode == OpenMode::CreateNew, r);
  int flags = O_CLOEXEC;
  switch (mode) {
    case OpenMode::Read: flags |= O_RDONLY; break;
    case OpenMode::ReadWrite: flags |= O_RDWR; break;
    // O_NONBLOCK keeps the open from waiting on a pipe without a writer; O_NOFOLLOW makes it fail
    // when the last component is a link.
    case OpenMode::ReadPlain: flags |= O_RDONLY | O_NOFOLLOW | O_NONBLOCK; break;
    case OpenMode::ReadOrdinary: flags |= O_RDONLY | O_NONBLOCK; break;
    case OpenMode::ReadWritePlain: flags |= O_RDWR | O_NOFOLLOW | O_NONBLOCK; break;
    case OpenMode::Create: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case OpenMode::CreateNew: flags |= O_RDWR | O_CREAT | O_EXCL; break;
    case OpenMode::Append: flags |= O_RDWR | O_CREAT | O_APPEND; break;
  }
  const At where = at(r);
  int fd;
  do {
    fd = ::openat(where.dir, where.name, flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    fail();
    return nullptr;
  }
  // Only a read-only open can succeed on a directory; any open for writing
  // fails with EISDIR by itself.
  struct stat st;
  if (mode == OpenMode::Read && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    // Set after the close, which may change errno.
    errno = EISDIR;
    fail();
    return nullptr;
  }
  // These modes accept regular files only, and ReadWritePlain only one with a single name, as
  // writing would show under its other names too. The checks use the open descriptor, so they
  // concern the very file that will be used. O_NONBLOCK is taken off again at the end.
  if (mode == OpenMode::ReadPlain || mode == OpenMode::ReadWritePlain || mode == OpenMode::ReadOrdinary) {
    int refused = 0;
    if (::fstat(fd, &st) != 0)
      refused = errno;
    else if (S_ISDIR(st.st_mode))
      refused = EISDIR;
    else if (!S_ISREG(st.st_mode))
      refused = EINVAL;
    else if (mode == OpenMode::ReadWritePlain && st.st_nlink > 1)
      refused = EMLINK;
    else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
      refused = errno;
    if (refused) {
      ::close(fd);
      errno = refused;
      fail();
      return nullptr;
    }
  }
  // The lookup didn't have the name and yet the open succeeded, so the file is there now and the
  // listing has to learn it. With a known place the cache is told where it goes.
  if (!r.found) {
    if (r.parentListing)
      cache_.noteAdded(*r.parentListing, r.leaf, r.place);
    else
      cache_.noteAdded(r.parent, r.leaf);
  }
  return std::make_unique<PosixFile>(fd, lastError_);
}

// An unmapped drive needs no check here: its path is "", on which fstatat() fails with ENOENT.
bool PosixHost::statOf(std::string_view path, struct stat& st) {
  const Resolved r = resolve(path);
  const At where = at(r);
  if (::fstatat(where.dir, where.name, &st, 0) != 0) return fail();
  return true;
}

bool PosixHost::exists(std::string_view path) {
  struct stat st {};
  return statOf(path, st);
}

bool PosixHost::isDirectory(std::string_view path) {
  struct stat st {};
  if (!statOf(path, st)) return false;
  if (!S_ISDIR(st.st_mode)) {
    errno = ENOTDIR;
    return fail();
  }
  return true;
}

// Gives -1 for any failure, directories included, since 0 is the size of an empty file.
int64_t PosixHost::fileSize(std::string_view path) {
  struct stat st {};
  if (!statOf(path, st)) return -1;
  if (S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    fail();
    return -1;
  }
  return st.st_size;
}

bool PosixHost::fileStamp(std::string_view path, DosStamp& stamp) {
  struct stat st {};
  if (!statOf(path, st)) return false;
  // Written only on success; after a failure the caller's value is unchanged.
  stamp = StampOfModification(st);
  return true;
}

bool PosixHost::setFileStamp(std::string_view path, DosStamp stamp) {
  LocalTime lt = UnpackDosStamp(stamp);
  struct tm tm {};
  tm.tm_year = lt.year - 1900;
  tm.tm_mon = lt.month - 1;
  tm.tm_mday = lt.day;
  tm.tm_hour = lt.hour;
  tm.tm_min = lt.minute;
  tm.tm_sec = lt.second;
  // Lets mktime() find out whether summer time applied on that date.
  tm.tm_isdst = -1;
  time_t t = mktime(&tm);
  if (t == static_cast<time_t>(-1)) {
    errno = EINVAL;
    return fail();
  }
  struct timespec times[2];
  times[0].tv_sec = 0;
  // Leaves the access time as it is; only the modification time is set.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = t;
  times[1].tv_nsec = 0;
  const Resolved r = resolve(path);
  const At where = at(r);
  if (::utimensat(where.dir, where.name, times, 0) != 0) return fail();
  return true;
}

bool PosixHost::remove(std::string_view path) {
  Resolved r = resolve(path);
  // Must come before the test for a root: an unmapped path has an empty leaf too and would be
  // reported as EBUSY instead of ENOENT.
  if (r.unmapped) return fail();
  if (r.leaf.empty()) {
    errno = EBUSY;  // a drive root or "/" is never removed
    return fail();
  }
  const At where = at(r);
  struct stat st {};
  // Looks at the entry itself, so a link to a directory is unlinked as a link.
  if (::fstatat(where.dir, where.name, &st, AT_SYMLINK_NOFOLLOW) != 0) return fail();
  if (S_ISDIR(st.st_mode)) {
    if (::unlinkat(where.dir, where.name, AT_REMOVEDIR) != 0) return fail();
    // What was remembered in and below a removed directory would answer for a new one of the same
    // name. A removed file concerns only its parent's listing.
    cache_.forget(r.path);
    forgetPaths();
  } else if (::unlinkat(where.dir, where.name, 0) != 0) {
    return fail();
  }
  cache_.noteRemoved(r.parent, r.leaf);
  return true;
}

bool PosixHost::rename(std::string_view from, std::string_view to) {
  Resolved a = resolve(from);
  if (!a.found || a.leaf.empty()) {
    errno = a.found ? EBUSY : ENOENT;
    return fail();
  }
  // Resolving the second path may make the cache drop listings, including the one `a` points to,
  // so the count is compared afterwards.
  const uint64_t drops = cache_.drops();
  Resolved b = resolve(to);
  if (b.unmapped) return fail();
  // The listing `a` was looked up in may have been dropped since.
  if (cache_.drops() != drops) a.listing = nullptr;
  // The target must end in a real name: "", "." and ".." leave `written` empty, a root leaves
  // `leaf` empty.
  if (b.written.empty() || b.leaf.empty()) {
    errno = EINVAL;
    return fail();
  }
  std::string target = b.path;
  std::string targetLeaf = b.leaf;
  if (b.found) {
    // Only a change of letter case of the same entry may go ahead; any other
    // existing target, in whatever case, is never replaced.
    if (b.path != a.path || b.written == a.leaf) {
      errno = EEXIST;
      return fail();
    }
    // b.path has the spelling on disk, so the target is built again from the spelling asked for.
    target = Join(b.parent, b.written);
    targetLeaf = b.written;
  }
  // The bound on handles keeps both open at once (see DirCache::mostHandles).
  const At source = at(a);
  const At dest = at(b, targetLeaf, target);
  struct stat st {};
  // Asked before the rename, as the old name is gone afterwards.
  bool isDir = ::fstatat(source.dir, source.name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
  if (!RenameNoReplace(source.dir, source.name, dest.dir, dest.name)) return fail();
  cache_.noteRemoved(a.parent, a.leaf);
  cache_.noteAdded(b.parent, targetLeaf);
  // Every path below a renamed directory changed with it, so nothing remembered there may answer
  // any more.
  if (isDir) {
    cache_.forget(a.path);
    forgetPaths();
  }
  return true;
}

bool PosixHost::makeDirectory(std::string_view path) {
  Resolved r = resolve(path);
  // Also catches an entry differing only in case, which mkdirat() would let pass on a
  // case-sensitive file system.
  if (r.found) {
    errno = EEXIST;
    return fail();
  }
  const At where = at(r);
  if (::mkdirat(where.dir, where.name, 0777) != 0) return fail();
  cache_.noteAdded(r.parent, r.leaf);
  return true;
}

bool PosixHost::removeTree(std::string_view path) {
  Resolved r = resolve(path);
  if (r.unmapped) return fail();
  if (r.leaf.empty()) {
    errno = EBUSY;  // a drive root or "/" is never removed
    return fail();
  }
  const At where = at(r);
  // Opens only a real directory: a file or a link to a directory fails here, before anything is
  // deleted.
  int dir = ::openat(where.dir, where.name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) return fail();
  const bool emptied = EmptyDirectoryAt(dir);
  const bool removed = emptied && ::unlinkat(where.dir, where.name, AT_REMOVEDIR) == 0;
  // Done even after a failure, because part of the tree may be gone already.
  cache_.forget(r.path);
  forgetPaths();
  if (!removed) return fail();
  cache_.noteRemoved(r.parent, r.leaf);
  return true;
}

std::vector<DirEntry> PosixHost::list(std::string_view pattern, uint8_t attributeMask) {
  std::vector<DirEntry> out;
  size_t sep = pattern.find_last_of("\\/");
  std::string_view dirText, namePattern;
  if (sep != std::string_view::npos) {
    // The separator stays with the directory, so that "C:\*.*" lists the root of C, while "C:*.*"
    // lists its current directory.
    dirText = pattern.substr(0, sep + 1);
    namePattern = pattern.substr(sep + 1);
  } else if (pattern.size() >= 2 && pattern[1] == ':') {
    dirText = pattern.substr(0, 2);
    namePattern = pattern.substr(2);
  } else {
    namePattern = pattern;
  }
  if (namePattern.empty()) {
    errno = ENOENT;
    fail();
    return out;
  }
  Resolved r = resolve(dirText);
  struct stat before {};
  // Taken before the entries are read, so the status stored with the listing is never newer than
  // the names in it.
  if (::stat(r.path.c_str(), &before) != 0) {
    fail();
    return out;
  }
  DIR* d = ::opendir(r.path.c_str());
  if (!d) {
    fail();
    return out;
  }
  std::vector<std::string> all;
  while (struct dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    // Collected before the pattern is applied, because the cache gets the listing of the whole
    // directory, not just the matches.
    all.push_back(name);
    if (!DosWildcardMatch(namePattern, name)) continue;
    struct stat st {};
    // An entry that vanished since it was read is left out without an error.
    if (::fstatat(dirfd(d), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    DirEntry entry;
    if (S_ISLNK(st.st_mode)) {
      entry.attributes |= kAttrLink;
      // Size, time and kind come from the target of a link. The zeroed status of a dangling one is
      // neither directory nor regular file and so falls under special.
      if (::fstatat(dirfd(d), name.c_str(), &st, 0) != 0) st = {};  // dangling: special
    }
    if (S_ISDIR(st.st_mode)) {
      if (!(attributeMask & kAttrDirectory)) continue;
      entry.attributes |= kAttrDirectory;
    } else if (!S_ISREG(st.st_mode)) {
      if (!(attributeMask & kAttrSpecial)) continue;
      entry.attributes |= kAttrSpecial;
    }
    if (!(st.st_mode & S_IWUSR)) entry.attributes |= kAttrReadOnly;
    // Sizes beyond 32 bits are capped: 4294967296 is reported as 4294967295.
    entry.size = st.st_size > 0xffffffffLL ? 0xffffffffu : static_cast<uint32_t>(st.st_size);
    entry.stamp = StampOfModification(st);
    entry.name = std::move(name);
    out.push_back(std::move(entry));
  }
  ::closedir(d);
  cache_.store(r.path, before, all);
  // readdir() gives entries in no fixed order.
  std::sort(out.begin(), out.end(),
            [](const DirEntry& x, const DirEntry& y) { return NameLess(x.name, y.name); });
  return out;
}

bool PosixHost::setCurrentDrive(char drive) {
  int i = DriveIndex(drive);
  if (i < 0) {
    errno = EINVAL;
    return fail();
  }
  if (cwd_[i].empty()) {
    noteUnmapped(static_cast<char>('A' + i));
    errno = ENOENT;
    return fail();
  }
  // A remembered text without a drive letter was read on the old drive and would now lead to the
  // wrong directory.
  if (drive_ != 'A' + i) texts_.clear();
  drive_ = static_cast<char>('A' + i);
  return true;
}

std::string PosixHost::currentDirectory(char drive) {
  int i = drive ? DriveIndex(drive) : drive_ - 'A';
  if (i < 0) return std::string();
  const std::string& cur = cwd_[i];
  const std::string& root = root_[i];
  // A directory that can't be written relative to the drive's root is given as its host path, or
  // "" if there is none.
  if (cur.empty() || root.empty() || !Under(cur, root)) return cur;
  // With root "/srv/c", "/srv/c/a/b" leaves "/a/b" and becomes "C:\a\b"; the root itself becomes
  // "C:\". For root "/" only the one slash is cut.
  std::string rel = cur.substr(root == "/" ? 1 : root.size());
  if (!rel.empty() && rel[0] == '/') rel.erase(0, 1);
  std::replace(rel.begin(), rel.end(), '/', '\\');
  std::string out(1, static_cast<char>('A' + i));
  out += ":\\";
  return out + rel;
}

bool PosixHost::changeDirectory(std::string_view path) {
  Resolved r = resolve(path);
  struct stat st {};
  if (::stat(r.path.c_str(), &st) != 0) return fail();
  if (!S_ISDIR(st.st_mode)) {
    errno = ENOTDIR;
    return fail();
  }
  // Changes the directory of the drive the path is on, without making that drive the current one.
  cwd_[r.drive - 'A'] = r.path;
  texts_.clear();
  return true;
}

LocalTime PosixHost::now() {
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm tm {};
  localtime_r(&ts.tv_sec, &tm);
  LocalTime lt;
  lt.year = tm.tm_year + 1900;
  lt.month = tm.tm_mon + 1;
  lt.day = tm.tm_mday;
  lt.hour = tm.tm_hour;
  lt.minute = tm.tm_min;
  lt.second = tm.tm_sec;
  lt.weekday = tm.tm_wday;
  // One hundredth is 10,000,000 ns, so the result runs from 0 to 99.
  lt.hundredths = static_cast<int>(ts.tv_nsec / 10000000);
  return lt;
}

int64_t PosixHost::secondsSince1970() {
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  return ts.tv_sec;
}

int64_t PosixHost::millisecondsSince1970() {
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  // Widened before multiplying, so the product is formed in 64 bits.
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void PosixHost::sleepMilliseconds(unsigned milliseconds) {
  struct timespec ts {};
  ts.tv_sec = milliseconds / 1000;
  ts.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000;
  // When a signal interrupts the sleep, nanosleep() puts the time left into `ts`, and the loop
  // sleeps just that. 2500 ms starts as 2 s and 500,000,000 ns.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

uint64_t PosixHost::freeDiskSpace() {
  struct statvfs vfs {};
  if (::statvfs(cwd_[drive_ - 'A'].c_str(), &vfs) != 0) {
    fail();
    return 0;
  }
  // Counts the blocks open to ordinary users, without those reserved for root. 0 can mean a full
  // disk or a failed call.
  return static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
}

uint64_t PosixHost::availableMemory() {
  if (FILE* f = std::fopen("/proc/meminfo", "r")) {
    char line[256];
    unsigned long long kb = 0;
    bool found = false;
    while (std::fgets(line, sizeof line, f)) {
      // MemAvailable includes memory the kernel can reclaim. The fallback below counts only free
      // pages, so it tends to be lower, and gives 0 when that is unknown too.
      if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) {
        found = true;
        break;
      }
    }
    std::fclose(f);
    if (found) return kb * 1024;
  }
  long pages = ::sysconf(_SC_AVPHYS_PAGES);
  long size = ::sysconf(_SC_PAGESIZE);
  return pages > 0 && size > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(size) : 0;
}

std::optional<std::string> PosixHost::getEnv(std::string_view name) {
  // A string_view need not end in a zero byte, which getenv() requires, so the name is copied.
  const char* v = std::getenv(std::string(name).c_str());
  if (!v) return std::nullopt;
  return std::string(v);
}

std::string PosixHost::lastErrorText() { return std::strerror(*lastError_); }

bool PosixHost::lastErrorCrossDevice() { return *lastError_ == EXDEV; }

void PosixHost::print(std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
    // An interrupted write is repeated and a short one goes on with the rest; any other failure
    // drops the remaining text silently.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}

void PosixHost::clearToEndOfLine() {
  // Redirected output gets no escape sequence.
  if (consoleIsTerminal_) print("\x1b[K");
}

void PosixHost::flushConsole() {
  // print() writes straight to the descriptor; flush what the C library
  // may hold for anyone else.
  std::fflush(stdout);
}

void PosixHost::installBreakHandler() {
  struct sigaction sa {};
  sa.sa_handler = OnBreakSignal;
  sigemptyset(&sa.sa_mask);
  // Lets system calls that can be restarted go on after a break instead of failing with EINTR.
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGTERM, &sa, nullptr);
}

bool PosixHost::takeBreak() {
  // While checking is off the flag stays set, so a break is reported once checking is on again.
  // Several signals before a call count as one break.
  if (!breakChecking_ || !g_breakArrived) return false;
  g_breakArrived = 0;
  return true;
}

ChildResult PosixHost::spawn(const std::vector<std::string>& argv) {
  ChildResult result;
  if (argv.empty() || argv[0].empty()) {
    result.error = errno = ENOENT;
    fail();
    return result;
  }
  // Text still buffered must go out before the fork, so that it stands ahead of the child's own
  // output.
  flushConsole();
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  // Only pointers are stored, so `argv` must stay unchanged until the exec. The list ends with a
  // null pointer, as execvp() requires.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const std::string dir = cwd_[drive_ - 'A'];

  // The child reports a failed chdir or exec through a pipe closed on exec.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    result.error = errno;
    fail();
    return result;
  }
  pid_t pid = ::fork();
  if (pid < 0) {
    result.error = errno;
    fail();
    ::close(report[0]);
    ::close(report[1]);
    return result;
  }
  if (pid == 0) {
    ::close(report[0]);
    // Ignored signals stay ignored across an exec, so the two the constructor ignores are reset
    // for the new program.
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGXFSZ, &sa, nullptr);
    ::sigaction(SIGPIPE, &sa, nullptr);
    // Returns only on failure; either way errno then tells the parent why.
    if (::chdir(dir.c_str()) == 0) ::execvp(args[0], args.data());
    int e = errno;
    ssize_t ignored = ::write(report[1], &e, sizeof e);
    (void)ignored;
    ::_exit(127);
  }
  ::close(report[1]);
  int childError = 0;
  ssize_t n;
  // A successful exec closes the child's end and the read gives 0; a failed start delivers the
  // errno. The parent has closed its own write end before this, or the read would never see the
  // end.
  do {
    n = ::read(report[0], &childError, sizeof childError);
  } while (n < 0 && errno == EINTR);
  ::close(report[0]);
  // A break while the child runs is passed on to it (a child under cron
  // gets no signal of its own), so that the run can end soon after.
  int status = 0;
  bool passedOn = false;
  long pause = 1000000;  // nanoseconds, growing to 20 ms
  for (;;) {
    // Polls instead of blocking, so that a break can be noticed meanwhile. The pauses run 1, 2, 4,
    // 8, 16 and then 20 ms.
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) {
      result.error = errno;
      fail();
      return result;
    }
    // Sent once only. The flag isn't cleared, so takeBreak() still reports the break after the
    // child has ended.
    if (!passedOn && g_breakArrived && breakChecking_) {
      ::kill(pid, SIGTERM);
      passedOn = true;
    }
    struct timespec ts {0, pause};
    ::nanosleep(&ts, nullptr);
    pause = std::min(pause * 2, 20000000L);
  }
  // The child may have changed any directory.
  cache_.clear();
  forgetPaths();
  // A whole int arrived, so the program never started; the exit status 127 is then set aside in
  // favour of the child's errno.
  if (n == static_cast<ssize_t>(sizeof childError)) {
    result.code = -1;
    result.error = childError;
    *lastError_ = childError;
    return result;
  }
  // A child ended by a signal gives 128 plus its number, as shells do: SIGTERM (15) gives 143.
  if (WIFEXITED(status))
    result.code = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    result.code = 128 + WTERMSIG(status);
  return result;
}

void PosixHost::exitProcess(int code) {
  flushConsole();
  std::exit(code);
}

}  // namespace ek
