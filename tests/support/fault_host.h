// A Host for unit tests: a real PosixHost underneath (so files really go to
// disk, normally in a ScratchDir mapped as a drive), with faults that can be
// switched on and the outside world pinned down:
//
//   failCreate(substring or predicate)  open() in Create/CreateNew/Append mode
//                                       of a matching host path fails (errno
//                                       EACCES unless given)
//   failOpen(substring)                 any open() of a matching path fails
//   shortWriteAfter(bytes, substring)   writes to files whose host path holds
//                                       the substring share a budget of bytes;
//                                       once it is used up a write is cut short
//                                       (errno ENOSPC), as on a full disk
//   failRename(substring)               rename() fails when either host path
//                                       holds the substring (errno EACCES
//                                       unless given; EXDEV stands for two
//                                       paths on different file systems)
//   failRemove(substring)               remove() of a matching path fails
//
// Faults match the resolved host path (hostPath()); an empty substring matches
// every path. lastErrorText() reports an injected fault like a real one.
//
// Console: print() appends to console() instead of writing stdout;
// clearToEndOfLine() adds nothing. Clock: setNow() fixes now() (the weekday
// is worked out from the date) and secondsSince1970() to the same moment;
// setSeconds() fixes secondsSince1970() alone, and a later setNow() leaves it.
// A reading never set comes from the real clock. millisecondsSince1970()
// follows secondsSince1970(); while the seconds are fixed, sleepMilliseconds()
// moves the milliseconds on instead of waiting. Environment: setEnv() overrides or
// hides (nullopt) a variable; others come from the process. freeDiskSpace()
// and availableMemory() return fixed figures once set.
// Break: simulated; raiseBreak() is a SIGINT arriving; no signal handler is
// installed. spawn(): recorded in spawned(); runs the real program unless a
// handler is set with onSpawn(). exitProcess() ends the process like the real
// one (test it with EXPECT_EXIT); it is virtual for tests that need more.
#pragma once

#include <cerrno>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/forwarding_host.h"
#include "platform/posix_host.h"

namespace ek {

// Holds the real host, so that it is made before the forwarding base that
// refers to it.
struct RealPosixHost {
  PosixHost real_;
};

class FaultHost : private RealPosixHost, public ForwardingHost {
 public:
  using PathPredicate = std::function<bool(const std::string& hostPath)>;
  using SpawnHandler = std::function<ChildResult(const std::vector<std::string>& argv)>;

  FaultHost();
  ~FaultHost() override;

  PosixHost& real() { return real_; }
  void mapDrive(char letter, std::string hostDir) { real_.mapDrive(letter, std::move(hostDir)); }

  // --- Faults ---------------------------------------------------------------
  void failCreate(PathPredicate pred, int error = EACCES);
  void failCreate(std::string substring, int error = EACCES);
  void failOpen(std::string substring, int error = ENOENT);
  void shortWriteAfter(uint64_t bytes, std::string substring = {});
  void failRename(std::string substring, int error = EACCES);
  void failRemove(std::string substring);
  void clearFaults();

  // --- Outside world ------------------------------------------------------------
  std::string console() const { return console_; }
  void clearConsole() { console_.clear(); }
  void setNow(const LocalTime& t);
  void setSeconds(int64_t seconds);
  void setEnv(const std::string& name, std::optional<std::string> value);
  void setFreeDiskSpace(uint64_t bytes) { freeDisk_ = bytes; }
  void setAvailableMemory(uint64_t bytes) { memory_ = bytes; }
  void raiseBreak() { breakPending_ = true; }
  bool breakHandlerInstalled() const { return breakInstalled_; }
  void onSpawn(SpawnHandler handler) { spawnHandler_ = std::move(handler); }
  const std::vector<std::vector<std::string>>& spawned() const { return spawned_; }

  // --- Host ---------------------------------------------------------------------
  std::unique_ptr<File> open(std::string_view path, OpenMode mode) override;
  bool remove(std::string_view path) override;
  bool rename(std::string_view from, std::string_view to) override;

  LocalTime now() override;
  int64_t secondsSince1970() override;
  int64_t millisecondsSince1970() override;
  void sleepMilliseconds(unsigned milliseconds) override;

  uint64_t freeDiskSpace() override { return freeDisk_ ? *freeDisk_ : real_.freeDiskSpace(); }
  uint64_t availableMemory() override { return memory_ ? *memory_ : real_.availableMemory(); }
  std::optional<std::string> getEnv(std::string_view name) override;

  void print(std::string_view text) override { console_.append(text); }
  void clearToEndOfLine() override {}
  void flushConsole() override {}

  void installBreakHandler() override { breakInstalled_ = true; }
  void setBreakChecking(bool on) override { breakChecking_ = on; }
  bool breakChecking() override { return breakChecking_; }
  bool takeBreak() override;

  ChildResult spawn(const std::vector<std::string>& argv) override;


  [[noreturn]] void exitProcess(int code) override;

  // Shared by the files this host opened (they may outlive no FaultHost).
  struct WriteBudget {
    bool on = false;
    uint64_t left = 0;
    std::string substring;
  };

 private:
  struct PathFault {
    PathPredicate match;
    int error = 0;
  };
  bool injected(const std::vector<PathFault>& faults, const std::string& hostPath);
  static PathPredicate Contains(std::string substring);

  std::vector<PathFault> createFaults_, openFaults_, renameFaults_, removeFaults_;
  std::shared_ptr<WriteBudget> budget_ = std::make_shared<WriteBudget>();
  std::string console_;
  std::optional<LocalTime> now_;
  std::optional<int64_t> seconds_;
  bool secondsFixed_ = false;
  int64_t slept_ = 0;  // milliseconds slept while the seconds are fixed
  std::map<std::string, std::optional<std::string>, std::less<>> env_;
  std::optional<uint64_t> freeDisk_, memory_;
  bool breakInstalled_ = false;
  bool breakChecking_ = true;
  bool breakPending_ = false;
  SpawnHandler spawnHandler_;
  std::vector<std::vector<std::string>> spawned_;
};

}  // namespace ek
