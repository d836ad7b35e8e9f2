// A Host that hands every call to another one. A host that changes a few
// services (a test double injecting faults, a host that records what it is
// asked) derives from it and overrides only those.
#pragma once

#include <utility>

#include "platform/host.h"

namespace ek {

// Each method passes its arguments to the wrapped host and returns that host's result, so an
// override changes just the one service. The others do not go through it: overriding exists()
// leaves open() as it was, and calls the wrapped host makes on itself never reach the override.
class ForwardingHost : public Host {
 public:
  // The wrapped host is held by reference and not owned, so it must outlive this object.
  explicit ForwardingHost(Host& inner) : inner_(inner) {}

  std::string hostPath(std::string_view path) override { return inner_.hostPath(path); }
  // The file returned is the wrapped host's own object. Its reads and writes bypass this class, so
  // a host that changes those must override open() and wrap the File.
  std::unique_ptr<File> open(std::string_view path, OpenMode mode) override {
    return inner_.open(path, mode);
  }
  bool exists(std::string_view path) override { return inner_.exists(path); }
  bool isDirectory(std::string_view path) override { return inner_.isDirectory(path); }
  int64_t fileSize(std::string_view path) override { return inner_.fileSize(path); }
  bool fileStamp(std::string_view path, DosStamp& stamp) override {
    return inner_.fileStamp(path, stamp);
  }
  bool setFileStamp(std::string_view path, DosStamp stamp) override {
    return inner_.setFileStamp(path, stamp);
  }
  bool remove(std::string_view path) override { return inner_.remove(path); }
  bool rename(std::string_view from, std::string_view to) override {
    return inner_.rename(from, to);
  }
  bool makeDirectory(std::string_view path) override { return inner_.makeDirectory(path); }
  bool removeTree(std::string_view path) override { return inner_.removeTree(path); }
  // Default arguments are taken from the type the call is made through, so this one must stay
  // equal to Host's.
  std::vector<DirEntry> list(std::string_view pattern, uint8_t attributeMask = 0) override {
    return inner_.list(pattern, attributeMask);
  }

  char currentDrive() override { return inner_.currentDrive(); }
  bool setCurrentDrive(char drive) override { return inner_.setCurrentDrive(drive); }
  std::string currentDirectory(char drive = 0) override { return inner_.currentDirectory(drive); }
  bool changeDirectory(std::string_view path) override { return inner_.changeDirectory(path); }

  LocalTime now() override { return inner_.now(); }
  int64_t secondsSince1970() override { return inner_.secondsSince1970(); }
  int64_t millisecondsSince1970() override { return inner_.millisecondsSince1970(); }
  void sleepMilliseconds(unsigned milliseconds) override { inner_.sleepMilliseconds(milliseconds); }

  uint64_t freeDiskSpace() override { return inner_.freeDiskSpace(); }
  uint64_t availableMemory() override { return inner_.availableMemory(); }
  std::optional<std::string> getEnv(std::string_view name) override { return inner_.getEnv(name); }
  // Reports the wrapped host's error. An override that fails without calling that host has to
  // supply its own text here.
  std::string lastErrorText() override { return inner_.lastErrorText(); }
  bool lastErrorCrossDevice() override { return inner_.lastErrorCrossDevice(); }

  void print(std::string_view text) override { inner_.print(text); }
  void clearToEndOfLine() override { inner_.clearToEndOfLine(); }
  void flushConsole() override { inner_.flushConsole(); }

  void installBreakHandler() override { inner_.installBreakHandler(); }
  void setBreakChecking(bool on) override { inner_.setBreakChecking(on); }
  bool breakChecking() override { return inner_.breakChecking(); }
  // By Host's rule the call clears the break, so one taken here is gone for those asking the
  // wrapped host directly.
  bool takeBreak() override { return inner_.takeBreak(); }

  ChildResult spawn(const std::vector<std::string>& argv) override { return inner_.spawn(argv); }

  // The sink is handed on, not kept, so notices reach it without passing through this class.
  void setNoticeSink(NoticeSink sink) override { inner_.setNoticeSink(std::move(sink)); }

  [[noreturn]] void exitProcess(int code) override {
    inner_.exitProcess(code);
    // The wrapped call is declared never to return; this marks the end of the body as unreachable.
    __builtin_unreachable();
  }

 protected:
  Host& inner() { return inner_; }

 private:
  Host& inner_;
};

}  // namespace ek
