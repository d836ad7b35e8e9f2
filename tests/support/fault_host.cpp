/*
 * Puts switchable faults and fixed surroundings in front of a real PosixHost. Each file call first
 * resolves the host path and tests it against the fault lists; a match sets the error and returns
 * failure, otherwise the real host does the work. Opened files are wrapped so that their writes
 * draw on one budget shared with the host. Clock, environment and spawn calls use what the test
 * has set and otherwise fall back to the real host.
 */
#include "support/fault_host.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

namespace ek {

namespace {

// A file whose writes draw on the host's write budget.
class BudgetFile : public File {
 public:
  BudgetFile(std::unique_ptr<File> inner, std::string hostPath,
             std::shared_ptr<FaultHost::WriteBudget> budget, PosixHost& real)
      : inner_(std::move(inner)), path_(std::move(hostPath)), budget_(std::move(budget)), real_(real) {}

  long read(void* buffer, size_t count) override { return inner_->read(buffer, count); }
  long write(const void* buffer, size_t count) override {
    WriteBudget& b = *budget_;
    if (!b.on || path_.find(b.substring) == std::string::npos) return inner_->write(buffer, count);
    // With 10 bytes left, a write of 16 passes 10 on, brings the budget to 0 and returns 10 with
    // ENOSPC. The next write passes nothing on and returns 0.
    size_t allowed = static_cast<size_t>(std::min<uint64_t>(count, b.left));
    long n = allowed ? inner_->write(buffer, allowed) : 0;
    if (n < 0) return n;
    b.left -= static_cast<uint64_t>(n);
    if (static_cast<size_t>(n) < count) {
      // The mark is never reset, so flush() and close() on this file report failure from now on,
      // as buffered data lost on a full disk would.
      failed_ = true;
      real_.setLastError(ENOSPC);
    }
    return n;
  }
  bool seek(int64_t offset, Whence whence) override { return inner_->seek(offset, whence); }
  int64_t tell() override { return inner_->tell(); }
  int64_t size() override { return inner_->size(); }
  bool truncate(int64_t length) override { return inner_->truncate(length); }
  // The inner call comes first, so the real file is flushed or closed even when the result is
  // going to be false.
  bool flush() override { return inner_->flush() && !failed_; }
  bool close() override { return inner_->close() && !failed_; }
  LockResult tryLock() override { return inner_->tryLock(); }

 private:
  using WriteBudget = FaultHost::WriteBudget;
  std::unique_ptr<File> inner_;
  std::string path_;
  std::shared_ptr<WriteBudget> budget_;
  PosixHost& real_;
  bool failed_ = false;
};

}  // namespace

FaultHost::FaultHost() : ForwardingHost(real_) {}
FaultHost::~FaultHost() = default;

FaultHost::PathPredicate FaultHost::Contains(std::string substring) {
  return [s = std::move(substring)](const std::string& p) { return p.find(s) != std::string::npos; };
}

void FaultHost::failCreate(PathPredicate pred, int error) { createFaults_.push_back({std::move(pred), error}); }
void FaultHost::failCreate(std::string substring, int error) { failCreate(Contains(std::move(substring)), error); }
void FaultHost::failOpen(std::string substring, int error) {
  openFaults_.push_back({Contains(std::move(substring)), error});
}
void FaultHost::failRename(std::string substring, int error) {
  renameFaults_.push_back({Contains(std::move(substring)), error});
}
void FaultHost::failRemove(std::string substring) { removeFaults_.push_back({Contains(std::move(substring)), EACCES}); }

void FaultHost::shortWriteAfter(uint64_t bytes, std::string substring) {
  budget_->on = true;
  budget_->left = bytes;
  budget_->substring = std::move(substring);
}

void FaultHost::clearFaults() {
  createFaults_.clear();
  openFaults_.clear();
  renameFaults_.clear();
  removeFaults_.clear();
  // Files already open share this budget and write freely again, but one that was cut short keeps
  // its own failure mark.
  budget_->on = false;
}

bool FaultHost::injected(const std::vector<PathFault>& faults, const std::string& hostPath) {
  for (const auto& f : faults) {
    if (f.match(hostPath)) {
      // Both places are set because callers may read the error from the host or straight from
      // errno. The first matching fault decides the code.
      real_.setLastError(f.error);
      errno = f.error;
      return true;
    }
  }
  return false;
}

std::unique_ptr<File> FaultHost::open(std::string_view path, OpenMode mode) {
  std::string host = real_.hostPath(path);
  bool creating = mode == OpenMode::Create || mode == OpenMode::CreateNew || mode == OpenMode::Append;
  // Open faults are tested first, so their error wins when a creating open matches both lists.
  if (injected(openFaults_, host) || (creating && injected(createFaults_, host))) return nullptr;
  auto file = real_.open(path, mode);
  if (!file) return nullptr;
  return std::make_unique<BudgetFile>(std::move(file), host, budget_, real_);
}

bool FaultHost::remove(std::string_view path) {
  if (injected(removeFaults_, real_.hostPath(path))) return false;
  return real_.remove(path);
}

bool FaultHost::rename(std::string_view from, std::string_view to) {
  // The source is tested first; the destination is looked at only when the source matches no
  // fault.
  if (injected(renameFaults_, real_.hostPath(from)) || injected(renameFaults_, real_.hostPath(to)))
    return false;
  return real_.rename(from, to);
}

void FaultHost::setNow(const LocalTime& t) {
  struct tm tm {};
  // struct tm counts years from 1900 and months from 0, so March 1995 becomes 95 and 2. The -1 for
  // tm_isdst leaves daylight saving for mktime to determine, and mktime also fills in tm_wday.
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  tm.tm_isdst = -1;
  time_t seconds = mktime(&tm);
  now_ = t;
  now_->weekday = tm.tm_wday;
  // This also makes the seconds fixed, so from here sleepMilliseconds() no longer waits.
  if (!secondsFixed_) seconds_ = static_cast<int64_t>(seconds);
}

void FaultHost::setSeconds(int64_t seconds) {
  seconds_ = seconds;
  secondsFixed_ = true;
}

LocalTime FaultHost::now() { return now_ ? *now_ : real_.now(); }
int64_t FaultHost::secondsSince1970() { return seconds_ ? *seconds_ : real_.secondsSince1970(); }
int64_t FaultHost::millisecondsSince1970() {
  // After setSeconds(100) and a sleep of 1500 this gives 101500, while secondsSince1970() still
  // gives 100.
  return seconds_ ? *seconds_ * 1000 + slept_ : real_.millisecondsSince1970();
}
void FaultHost::sleepMilliseconds(unsigned milliseconds) {
  if (seconds_) {
    slept_ += milliseconds;
  } else {
    real_.sleepMilliseconds(milliseconds);
  }
}

void FaultHost::setEnv(const std::string& name, std::optional<std::string> value) {
  env_[name] = std::move(value);
}

std::optional<std::string> FaultHost::getEnv(std::string_view name) {
  auto it = env_.find(name);
  // A stored nullopt is returned as it is, which hides the variable instead of falling through to
  // the process.
  if (it != env_.end()) return it->second;
  return real_.getEnv(name);
}

bool FaultHost::takeBreak() {
  // A break raised while checking is off stays pending and is delivered once checking is on again.
  // Taking it clears it, so two raises before a take count as one.
  if (!breakChecking_ || !breakPending_) return false;
  breakPending_ = false;
  return true;
}

ChildResult FaultHost::spawn(const std::vector<std::string>& argv) {
  // The call is recorded before it runs, so a handler already finds it in spawned().
  spawned_.push_back(argv);
  if (spawnHandler_) return spawnHandler_(argv);
  return real_.spawn(argv);
}

void FaultHost::exitProcess(int code) {
  flushConsole();
  // std::exit does not unwind the stack, so destructors of the caller's local objects do not run.
  std::exit(code);
}

}  // namespace ek
