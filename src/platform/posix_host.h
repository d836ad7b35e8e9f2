// The host layer on Linux/POSIX.
//
// Drives: "X:" stands for the directory in the environment variable
// EK_DRIVE_X (read at construction). A drive without its variable names no
// directory: every path on it fails (ENOENT, host path ""), nothing is
// created, and the first use sends a notice naming the variable to set.
// Each drive has its own current directory; the process starts on drive C
// in the directory it was started from (so relative paths work with C
// unmapped), the other drives at their roots.
//
// Path anchors: "X:\a" and "\a" start at the root of the drive (the current
// drive for "\a"); "/a" without a drive letter is a plain host path; anything
// else is relative to the current directory of its drive. ".." never climbs
// above the drive root for paths on a drive.
//
// Letter case: each component of a path is looked up exactly first, then
// without regard to ASCII case through a cache of directory listings
// (see dir_cache.h); directory parts once resolved are remembered (see
// path_cache.h), and so are the texts of directories answered from watched
// listings (see dir_text_cache.h). A file in a directory of a watched listing
// is opened, made, asked about, renamed or removed relative to a handle of
// the directory that listing keeps (see dir_cache.h). A new file or directory takes the spelling it is given,
// in the directory so found, unless an entry differing only in case exists.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "platform/dir_cache.h"
#include "platform/dir_text_cache.h"
#include "platform/dos_name.h"
#include "platform/host.h"
#include "platform/path_cache.h"

namespace ek {

class PosixHost : public Host {
 public:
  PosixHost();
  ~PosixHost() override = default;
  PosixHost(const PosixHost&) = delete;
  PosixHost& operator=(const PosixHost&) = delete;

  // Maps drive `letter` to `hostDir` and puts the drive's current directory
  // at that root (for tests; the environment does this at construction).
  void mapDrive(char letter, std::string hostDir);
  // The host directory a drive letter stands for ("" when unmapped).
  std::string driveRoot(char letter) const;
  // Whether directory listings follow the host's change notices or the
  // directories' stamps (for tests; notices are used where available).
  void useChangeNotices(bool on) {
    cache_.setWatching(on);
    forgetPaths();
  }
  // Stores an errno for lastErrorText() (used by decorators that fail a call).
  void setLastError(int error) { *lastError_ = error; }

  std::string hostPath(std::string_view path) override;

  std::unique_ptr<File> open(std::string_view path, OpenMode mode) override;
  bool exists(std::string_view path) override;
  bool isDirectory(std::string_view path) override;
  int64_t fileSize(std::string_view path) override;
  bool fileStamp(std::string_view path, DosStamp& stamp) override;
  bool setFileStamp(std::string_view path, DosStamp stamp) override;
  bool remove(std::string_view path) override;
  bool rename(std::string_view from, std::string_view to) override;
  bool makeDirectory(std::string_view path) override;
  bool removeTree(std::string_view path) override;
  std::vector<DirEntry> list(std::string_view pattern, uint8_t attributeMask = 0) override;

  char currentDrive() override { return drive_; }
  bool setCurrentDrive(char drive) override;
  std::string currentDirectory(char drive = 0) override;
  bool changeDirectory(std::string_view path) override;

  LocalTime now() override;
  int64_t secondsSince1970() override;
  int64_t millisecondsSince1970() override;
  void sleepMilliseconds(unsigned milliseconds) override;

  uint64_t freeDiskSpace() override;
  uint64_t availableMemory() override;
  std::optional<std::string> getEnv(std::string_view name) override;
  std::string lastErrorText() override;
  bool lastErrorCrossDevice() override;

  void print(std::string_view text) override;
  void clearToEndOfLine() override;
  void flushConsole() override;

  void installBreakHandler() override;
  void setBreakChecking(bool on) override { breakChecking_ = on; }
  bool breakChecking() override { return breakChecking_; }
  bool takeBreak() override;

  ChildResult spawn(const std::vector<std::string>& argv) override;

  void setNoticeSink(NoticeSink sink) override { notices_ = std::move(sink); }

  [[noreturn]] void exitProcess(int code) override;

 private:
  // Sends the notice for an unmapped drive, the first time it is used.
  void noteUnmapped(char drive);

  // A path resolved to the host: the directory it lies in and its last
  // component (as found on disk, or as written when missing).
  struct Resolved {
    std::string path;    // full host path
    std::string parent;  // host path of the containing directory
    std::string leaf;    // last component, empty for a root
    std::string written; // last component as the text gives it ("" for "." or "..")
    char drive = 0;      // the drive the path was taken on
    bool found = false;  // every component exists
    bool unmapped = false;  // on a drive that names no directory (path "")
    // The watched listing of `parent`, when the path was answered from a
    // directory text resolved before (see dir_text_cache.h).
    DirCache::Listing* parentListing = nullptr;
    NameSet::Place place;  // where the leaf goes in that listing, when not found
    // The watched listing the leaf was looked up in, which stands for
    // `parent` now (null when the leaf was not answered from one): its
    // directory's handle serves the call on the leaf.
    DirCache::Listing* listing = nullptr;
  };
  // Where a call on the entry `leaf` of the directory of `r` goes: relative
  // to the directory's handle, or by the full host `path` where it has none.
  struct At {
    int dir;
    const char* name;
  };
  At at(const Resolved& r, const std::string& leaf, const std::string& path);
  At at(const Resolved& r) { return at(r, r.leaf, r.path); }
  // The status of the file or directory at `path` (followed through links);
  // false, with the error recorded, when there is none.
  bool statOf(std::string_view path, struct stat& st);
  // `createNew`: the path is about to be made with O_EXCL.
  Resolved resolve(std::string_view path, bool createNew = false) {
    Resolved r;
    resolve(path, createNew, r);
    return r;
  }
  // The same into `r`, whose room is reused.
  void resolve(std::string_view path, bool createNew, Resolved& r);
  // `path` resolved from the entry of its directory text, when there is one
  // that holds.
  bool resolveKnown(std::string_view path, Resolved& r);
  // Remembers `r.parent` by `dirText`, the text of `r` before its last
  // separator, when every component of it was found in a watched listing
  // (`checks`: those listings) and its own listing is watched.
  void rememberDirectoryText(std::string_view dirText, const Resolved& r,
                             const std::vector<PathCache::Check>& checks);
  // Forgets every directory resolved before.
  void forgetPaths() {
    paths_.clear();
    texts_.clear();
  }
  // One component looked up in `dir` (whose stat the caller may have just
  // taken): its spelling on disk, or `name` when missing.
  struct Lookup {
    std::string name;
    bool found = false;
    bool exact = false;      // found as spelt
    bool versioned = false;  // answered from a listing, in this version of `dir`
    // Its generation is set whenever a watched listing answered, also for a
    // name it lacks.
    DirVersion version;
  };
  // `trusted`: every directory on the way to `dir` was answered from a
  // watched listing.
  Lookup lookup(const std::string& dir, std::string_view name, const struct stat* dirStat,
                bool createNew, bool trusted);
  bool fail();

  std::array<std::string, 26> root_;  // "" for a drive without EK_DRIVE_X
  std::array<std::string, 26> cwd_;   // "" for a drive that names no directory
  std::array<bool, 26> unmappedNoted_{};
  NoticeSink notices_;
  char drive_ = 'C';
  bool breakChecking_ = true;
  bool consoleIsTerminal_ = false;
  std::shared_ptr<int> lastError_ = std::make_shared<int>(0);
  DirCache cache_;
  PathCache paths_;
  DirTextCache texts_;
  Resolved opened_;       // the path open() had last, kept for its room
  bool opening_ = false;  // open() is running (and using opened_)
  DosPath parsed_;        // the path in hand in resolve(), kept for its room
  std::string pathKey_;   // its key in paths_, likewise
};

}  // namespace ek
