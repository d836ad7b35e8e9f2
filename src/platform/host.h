// The host layer: every file, directory, clock, environment, console, signal
// and child-program service the system uses goes through this interface, so
// the DOS behaviour (drive letters, "\" paths, names without letter case,
// rename that never replaces) lives in one place.
//
// Paths given to a Host are the system's own texts: "\" or "/" separators,
// optional drive letter "X:" (mapped through EK_DRIVE_X), any letter case.
// Each component of an existing path is matched without regard to case,
// preferring an exact match.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_time.h"

namespace ek {

// DOS file attribute bits, as the directory search reports them.
enum : uint8_t {
  kAttrReadOnly = 0x01,
  kAttrHidden = 0x02,
  kAttrSystem = 0x04,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,
  // Host kinds that DOS has no bit for. A listed symbolic link carries
  // kAttrLink beside what its target shows; an entry that is neither a file
  // nor a directory (FIFO, device, socket, dangling link) is listed only
  // when the mask holds kAttrSpecial, with that bit set.
  kAttrLink = 0x40,
  kAttrSpecial = 0x80,
};

// One entry of a wildcard directory listing.
struct DirEntry {
  std::string name;  // as spelt on disk
  uint32_t size = 0;
  DosStamp stamp;
  uint8_t attributes = 0;
};

enum class OpenMode {
  Read,       // existing file, read only
  ReadWrite,  // existing file, read and write
  // A file that came from outside (an inbound packet or bundle): only an
  // ordinary file named directly, never a symbolic link, FIFO or device,
  // and without blocking. ReadWritePlain also refuses a file with other
  // hard links, whose bytes live under another name too.
  ReadPlain,
  ReadWritePlain,
  // An ordinary file, through links too, opened without blocking: a FIFO,
  // device or directory is refused.
  ReadOrdinary,
  Create,     // create or truncate, read and write
  CreateNew,  // create; fails when the file exists
  Append,     // create if missing, every write goes to the end
};

enum class Whence { Set, Current, End };

// What asking for a file lock gave.
enum class LockResult {
  kLocked,       // held until the file is closed
  kBusy,         // another open of the file holds it
  kUnsupported,  // the file or its file system cannot be locked
};

// An open file. Closed when destroyed.
class File {
 public:
  virtual ~File() = default;
  // Bytes read (0 at end of file), or -1 on error.
  virtual long read(void* buffer, size_t count) = 0;
  // Bytes written (fewer than count when the disk is full), or -1 on error.
  virtual long write(const void* buffer, size_t count) = 0;
  virtual bool seek(int64_t offset, Whence whence = Whence::Set) = 0;
  virtual int64_t tell() = 0;
  virtual int64_t size() = 0;
  // Cuts the file at the given length.
  virtual bool truncate(int64_t length) = 0;
  virtual bool flush() = 0;
  // Closes now; false when the last writes failed.
  virtual bool close() = 0;

  bool writeAll(std::string_view bytes) {
    return write(bytes.data(), bytes.size()) == static_cast<long>(bytes.size());
  }
  // Reads exactly count bytes; false at an error or an early end of file.
  bool readFully(void* buffer, size_t count) {
    size_t done = 0;
    while (done < count) {
      long got = read(static_cast<char*>(buffer) + done, count - done);
      if (got <= 0) return false;
      done += static_cast<size_t>(got);
    }
    return true;
  }
  // Writes all the bytes from `offset` on; true when every byte was
  // written. The file position afterwards is not to be relied on (a host
  // file leaves it where it was). Not for files opened to Append.
  virtual bool writeAt(int64_t offset, std::string_view bytes) { return seek(offset) && writeAll(bytes); }
  // An exclusive lock on the file for as long as this open of it lasts,
  // without waiting. Advisory: it keeps out only those who ask for it too.
  virtual LockResult tryLock() { return LockResult::kUnsupported; }
};

// Result of a child program: exit code, or -1 when it could not be started.
struct ChildResult {
  int code = -1;
  int error = 0;  // errno of a failed start
};

class Host {
 public:
  virtual ~Host() = default;

  // --- Paths -------------------------------------------------------------
  // The host path of a DOS path: drive mapped, separators made "/", existing
  // components resolved without regard to case (a missing tail is kept as
  // written). Relative paths are taken from the current directory of the
  // path's drive.
  virtual std::string hostPath(std::string_view path) = 0;

  // --- Files ---------------------------------------------------------------
  virtual std::unique_ptr<File> open(std::string_view path, OpenMode mode) = 0;
  // True for an existing file or directory.
  virtual bool exists(std::string_view path) = 0;
  virtual bool isDirectory(std::string_view path) = 0;
  // Length in bytes, or -1 when the file does not exist.
  virtual int64_t fileSize(std::string_view path) = 0;
  virtual bool fileStamp(std::string_view path, DosStamp& stamp) = 0;
  virtual bool setFileStamp(std::string_view path, DosStamp stamp) = 0;
  virtual bool remove(std::string_view path) = 0;
  // Never replaces an existing target: fails, both files intact.
  virtual bool rename(std::string_view from, std::string_view to) = 0;
  virtual bool makeDirectory(std::string_view path) = 0;
  // Removes a directory and everything below it. Symbolic links below it are
  // removed themselves, never followed; a path that is no directory (or a
  // link to one) is left alone. False when anything stays.
  virtual bool removeTree(std::string_view path) = 0;
  // Entries matching a DOS wildcard pattern such as "C:\Fido\Net\*.MSG" or
  // "*.?LO", case ignored. Directories are listed only when the mask holds
  // kAttrDirectory. Sorted by name for a stable order.
  virtual std::vector<DirEntry> list(std::string_view pattern, uint8_t attributeMask = 0) = 0;

  // --- Drives and current directory ------------------------------------------
  virtual char currentDrive() = 0;
  virtual bool setCurrentDrive(char drive) = 0;
  // Current directory of a drive (0 = current drive) as a DOS path "X:\...",
  // or as the host path when it lies outside the drive's root; either text
  // given back to changeDirectory() leads to the same directory.
  virtual std::string currentDirectory(char drive = 0) = 0;
  // Changes the current directory of the path's drive (not the drive itself).
  virtual bool changeDirectory(std::string_view path) = 0;

  // --- Time -----------------------------------------------------------------
  virtual LocalTime now() = 0;
  virtual int64_t secondsSince1970() = 0;
  // The same clock in milliseconds.
  virtual int64_t millisecondsSince1970() = 0;
  // Waits about the given time.
  virtual void sleepMilliseconds(unsigned milliseconds) = 0;

  // --- System ------------------------------------------------------------------
  virtual uint64_t freeDiskSpace() = 0;   // bytes free on the current directory's disk
  virtual uint64_t availableMemory() = 0; // bytes
  virtual std::optional<std::string> getEnv(std::string_view name) = 0;
  // The C library's text for the error of the last failing call.
  virtual std::string lastErrorText() = 0;
  // True when the last failing call failed because its two paths lie on
  // different file systems (a rename from one mount to another).
  virtual bool lastErrorCrossDevice() = 0;

  // --- Console ----------------------------------------------------------------
  virtual void print(std::string_view text) = 0;
  virtual void clearToEndOfLine() = 0;
  virtual void flushConsole() = 0;

  // --- Break (SIGINT, SIGTERM) ------------------------------------------------
  virtual void installBreakHandler() = 0;
  virtual void setBreakChecking(bool on) = 0;
  virtual bool breakChecking() = 0;
  // True once a break arrived while checking was on (or was held back until
  // checking came on again). Cleared by the call.
  virtual bool takeBreak() = 0;

  // --- Child programs ---------------------------------------------------------
  // Runs a program with an argument vector (argv[0] the program path, found
  // along PATH when it has no directory part) in the host directory of the
  // current directory, and waits for it.
  virtual ChildResult spawn(const std::vector<std::string>& argv) = 0;

  // --- Notices ------------------------------------------------------------------
  // Faults of the setup that the sysop must mend (a drive letter used
  // without its EK_DRIVE_X), reported once each as a line for the log.
  // No sink: the notices are dropped.
  using NoticeSink = std::function<void(std::string_view line)>;
  virtual void setNoticeSink(NoticeSink sink) = 0;

  // --- Process ------------------------------------------------------------------
  [[noreturn]] virtual void exitProcess(int code) = 0;
};

}  // namespace ek
