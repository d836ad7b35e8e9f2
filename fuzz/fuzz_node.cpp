/*
 * Rebuilds a small mail node in a scratch directory for each input and runs the program on it
 * within the fuzzer's own process. RunNode clears the directory, lays the standard files, writes
 * the fuzzed bytes last and hands RunProgram a FencedHost, which tests paths against
 * NodeDirectory. That directory is made once per process and is also the working directory, which
 * is what the bare names in the configuration rely on. Successive runs share it, so two runs in
 * one process must not overlap.
 */
#include "fuzz/fuzz_node.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "driver/run_sequence.h"
#include "platform/posix_host.h"
#include "run/run_state.h"
#include "support/packet_builder.h"

namespace ek::fuzz {

namespace {

// Thrown by FencedHost::exitProcess and caught in RunNode; unwinding the stack this way runs the
// destructors that a real exit would skip.
struct RunEnded {
  int code;
};

// The directory names have to agree with kDirectories, and Route.Cfg and Rivazid.Dat with the
// names the targets pass to RunNode, or the fuzzed file is not the one configured.
const char* const kConfig =
    "address 2:250/10\n"
    "primary_zone 2\n"
    "netmail Netmail\n"
    "bad_msgs Bad\n"
    "save_dupes Dupes\n"
    "netfile Inbound\n"
    "outbound Outbound\n"
    "routing_config_file Route.Cfg\n"
    "status_log Ek.Log\n"
    "dupe_history_file Rivazid.Dat\n"
    "dupes 200\n"
    "password 2:250/20 linkone\n"
    "define_packer zip zip -j -q\n"
    "zip_unpack 0 unzip -o -j -qq %s\n"
    "arc_unpack 9 arc xo %s\n"
    "arj_unpack 0 arj e -y %s\n"
    "lha_unpack 0 lhasa xfi %s\n";

// NET_DEV and SYSOPS are the tags StandardPacket sends, and its sender 2:250/20 is listed for
// both.
const char* const kAreas =
    "Fuzz node ! Sysop\r\n"
    "Echo\\Net_Dev NET_DEV 2:250/20 2:250/30\r\n"
    "Echo\\Sysops SYSOPS 2:250/20\r\n"
    "Echo\\Local LOCAL\r\n";

// Parents stand before their children, because mkdir makes one level at a time.
const char* const kDirectories[] = {"Netmail", "Bad", "Dupes", "Inbound", "Outbound",
                                    "Echo", "Echo/Net_Dev", "Echo/Sysops", "Echo/Local"};

// Removes everything below `path` (not following links), keeping `path`.
void EmptyDirectory(const std::string& path) {
  DIR* d = ::opendir(path.c_str());
  if (!d) return;
  while (struct dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string full = path + "/" + name;
    struct stat st {};
    // lstat reports a link as itself, so a link to a directory is unlinked and its target keeps
    // its contents.
    if (::lstat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      // rmdir takes only an empty directory, so the contents go first.
      EmptyDirectory(full);
      ::rmdir(full.c_str());
    } else {
      ::unlink(full.c_str());
    }
  }
  ::closedir(d);
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The host of a fuzzed run: the real one, fenced into the node.
class FencedHost : public PosixHost {
 public:
  std::unique_ptr<File> open(std::string_view path, OpenMode mode) override {
    if (!inside(path)) return nullptr;
    return PosixHost::open(path, mode);
  }
  bool remove(std::string_view path) override { return inside(path) && PosixHost::remove(path); }
  // Both ends are tested, so a file can be moved neither out of the node nor into it.
  bool rename(std::string_view from, std::string_view to) override {
    return inside(from) && inside(to) && PosixHost::rename(from, to);
  }
  bool makeDirectory(std::string_view path) override {
    return inside(path) && PosixHost::makeDirectory(path);
  }
  bool removeTree(std::string_view path) override { return inside(path) && PosixHost::removeTree(path); }
  bool setFileStamp(std::string_view path, DosStamp stamp) override {
    return inside(path) && PosixHost::setFileStamp(path, stamp);
  }
  std::vector<DirEntry> list(std::string_view pattern, uint8_t mask) override {
    size_t cut = pattern.find_last_of("\\/");
    if (cut != std::string_view::npos && !inside(pattern.substr(0, cut + 1))) return {};
    return PosixHost::list(pattern, mask);
  }
  // Every command fails as if its program did not exist, so the run takes its error path for
  // unpackers and packers.
  ChildResult spawn(const std::vector<std::string>&) override { return ChildResult{-1, ENOENT}; }
  void print(std::string_view) override {}
  [[noreturn]] void exitProcess(int code) override { throw RunEnded{code}; }

 private:
  // A plain prefix test would also accept a sibling: with root /tmp/n1, the path /tmp/n12/x begins
  // with the root but has "2" where "/" is required. The root itself is refused too, being no
  // longer than the root.
  bool inside(std::string_view path) {
    const std::string host = hostPath(path);
    const std::string& root = NodeDirectory();
    return host.size() > root.size() && host.compare(0, root.size(), root) == 0 && host[root.size()] == '/';
  }
};

// Mail from 2:250/20 for every road: echomail for two areas, an unknown
// area, netmail for this node and mail in transit.
const std::string& StandardPacket() {
  static const std::string bytes = [] {
    const NetAddress us{2, 250, 10, 0}, link{2, 250, 20, 0};
    ek_test::PacketBuilder p(link, us);
    p.echomail("NET_DEV", "For net dev", "Hello").echomail("SYSOPS", "For sysops", "Hi");
    p.echomail("NOWHERE", "Unknown", "Lost").netmail(250, 10, "For the sysop", "Hello sysop");
    p.netmail(250, 99, "In transit", "Passing");
    return p.bytes();
  }();
  return bytes;
}

}  // namespace

const std::string& NodeDirectory() {
  // Never destroyed, so that the clean-up at exit can still use it.
  static const std::string* const dir = [] {
    std::string base = std::getenv("EK_FUZZ_DIR") ? std::getenv("EK_FUZZ_DIR") : "/dev/shm";
    // mkdtemp replaces the six X characters in place, so from then on templ holds the real name.
    std::string templ = base + "/ek-fuzz-XXXXXX";
    if (!::mkdtemp(templ.data())) {
      std::perror("mkdtemp");
      std::abort();
    }
    if (::chdir(templ.c_str()) != 0) std::abort();
    auto* path = new std::string(templ);
    // atexit takes a plain function pointer, so the lambda can capture nothing and asks
    // NodeDirectory for the path again.
    std::atexit([] {
      EmptyDirectory(NodeDirectory());
      ::rmdir(NodeDirectory().c_str());
    });
    return path;
  }();
  return *dir;
}

int RunNode(const std::vector<std::string>& args, std::string_view file, std::string_view bytes) {
  const std::string& dir = NodeDirectory();
  // Leftovers of the previous input would make a result depend on the order of inputs, and a crash
  // could not be repeated from its input alone.
  EmptyDirectory(dir);
  for (const char* d : kDirectories) ::mkdir((dir + "/" + d).c_str(), 0777);
  WriteFile(dir + "/Ek.Cfg", kConfig);
  WriteFile(dir + "/Areas.Bbs", kAreas);
  WriteFile(dir + "/Inbound/00000000.PKT", StandardPacket());
  // Written after the standard files, so that a target naming Areas.Bbs replaces the standard text
  // and not the reverse.
  WriteFile(dir + "/" + std::string(file), bytes);

  // Declared before the run state, so it is destroyed after it.
  FencedHost host;
  RunState run(host);
  try {
    RunProgram(run, args);
  } catch (const RunEnded& end) {
    return end.code;
  }
  // Reached when RunProgram returns without calling exitProcess.
  return -1;
}

}  // namespace ek::fuzz
