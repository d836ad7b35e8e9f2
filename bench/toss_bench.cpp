// Tossing and scanning benchmark on a scratch node, 20,000 echomail
// messages of about 1.5 KB:
//
//   --job toss (default): the messages arrive in 5 packets and are tossed by
//     "ek TOSS -q"; the floor creates the same number of files of the same
//     sizes in the same directories (open, write, close).
//   --job tossscan: the same packets tossed by "ek TOSS SCAN -q", every
//     message forwarded to the two other links of its area; the floor
//     creates the same files and also writes two outbound copies of the
//     packet data, 128 KB per write.
//   --job scan: the 20,000 messages are local messages above the high water
//     mark, exported by "ek SCAN -q" to two links; the floor reads and
//     rewrites every message file (open, read, write, close).
//
//   ek_bench [--job toss|tossscan|scan] [--runs N] [--packets N] [--areas N] [--mixed]
//            [--keep] [--prepare] [--dir PATH] [--ek PATH]
//
// The standard cases are the packet orders area by area (each packet's
// messages grouped by area, as a hub's scan makes them) and round-robin (each
// message in another area than the one before, as a hub passes on what its
// uplink sent) over 20 and over 100 areas; scan runs the two area counts.
// Each case is measured in paired runs, ek then its floor on the same node,
// and reported as the median of the ratios ek time / floor time (wall time,
// and beside it processor time: user and system time of the ek child against
// that of the floor's loop, which leaves out waits for a processor), with the
// peak resident memory of the ek child (getrusage ru_maxrss) over the runs.
// --areas and --mixed pick one case instead (area by area unless --mixed, 20
// areas unless --areas).
//
// --prepare only writes the node with its packets (into --dir) and stops, for
// a look with strace or a heap profiler.
// --packets spreads the messages over another number of packets (1 makes a
// packet of 31 MB).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "msgbase/msg_header.h"
#include "support/packet_builder.h"

namespace fs = std::filesystem;

namespace {

constexpr int kMessages = 20000;
constexpr int kStandardAreas[] = {20, 100};
constexpr int kDefaultPackets = 5;
constexpr size_t kStoredHeader = 190;

const ek::NetAddress kUs{2, 250, 10, 0};
const ek::NetAddress kLink{2, 250, 20, 0};
// The links that receive forwarded and scanned mail, and their packets.
const char* const kDownlinkPackets[] = {"Outbound/00fa001e.OUT", "Outbound/00fa0028.OUT"};

enum class Job { kToss, kTossScan, kScan };

struct Options {
  Job job = Job::kToss;
  int runs = 5;
  bool mixed = false;
  int areas = 0;  // 0: the standard cases
  bool keep = false;
  bool prepare = false;
  int packets = kDefaultPackets;
  std::string dir;
  std::string ek = EK_BINARY;
};

std::string AreaTag(int area) {
  char tag[32];
  std::snprintf(tag, sizeof tag, "BENCH.%02d", area);
  return tag;
}

std::string AreaDir(int area) {
  char d[40];
  std::snprintf(d, sizeof d, "Echo/Area%02d", area);
  return d;
}

// One standard case: the packet order and the number of areas.
struct Case {
  bool mixed = false;
  int areas = 20;
};

std::string CaseName(Job job, const Case& c) {
  if (job == Job::kScan) return std::to_string(c.areas) + " areas";
  return std::string(c.mixed ? "round-robin" : "area by area") + ", " + std::to_string(c.areas) + " areas";
}

// About 1.5 KB of text lines for message i.
std::string Body(int i) {
  std::string body;
  char line[96];
  for (int n = 0; body.size() < 1350; ++n) {
    std::snprintf(line, sizeof line,
                  "Line %02d of message %05d: the quick brown fox jumps over the lazy dog.\n", n, i);
    body += line;
  }
  return body;
}

struct Generated {
  int areas = 0;
  std::vector<std::string> packets;
  std::vector<std::vector<size_t>> storedSizes;  // bytes of each stored message, per area
  std::vector<std::vector<std::string>> local;   // local message files, per area (scan)

  explicit Generated(int areaCount)
      : areas(areaCount), storedSizes(static_cast<size_t>(areaCount)), local(static_cast<size_t>(areaCount)) {}
};

std::string LocalMessage(int i) {
  ek::MsgHeader h;
  ek::SetField(h.from, "Sysop");
  ek::SetField(h.to, "All");
  ek::SetField(h.subject, "Benchmark message " + std::to_string(i));
  char date[24];
  std::snprintf(date, sizeof date, "%02d Mar 24  %02d:%02d:%02d", 1 + i % 28, i / 3600 % 24,
                i / 60 % 60, i % 60);
  ek::SetField(h.date, date);
  h.attribute = ek::kMsgLocal;
  uint8_t bytes[ek::kMsgHeaderSize];
  ek::EncodeMsgHeader(h, bytes);
  std::string text = Body(i);
  std::replace(text.begin(), text.end(), '\n', '\r');
  return std::string(reinterpret_cast<char*>(bytes), ek::kMsgHeaderSize) + text + '\0';
}

// The high water mark message 1.MSG of an area: everything above 1 is new.
std::string HighWaterMark() {
  ek::MsgHeader h;
  h.replyTo = 1;
  h.attribute = ek::kMsgPrivate | ek::kMsgSent;
  uint8_t bytes[ek::kMsgHeaderSize];
  ek::EncodeMsgHeader(h, bytes);
  return std::string(reinterpret_cast<char*>(bytes), ek::kMsgHeaderSize) + std::string(66, 'x');
}

Generated GenerateLocal(int areas) {
  Generated g(areas);
  for (int i = 0; i < kMessages; ++i) g.local[static_cast<size_t>(i % areas)].push_back(LocalMessage(i));
  return g;
}

Generated Generate(bool mixed, int areas, int packets) {
  Generated g(areas);
  const int perPacket = kMessages / packets;
  for (int p = 0; p < packets; ++p) {
    ek_test::PacketBuilder packet(kLink, kUs);
    packet.password("");
    for (int k = 0; k < perPacket; ++k) {
      // Area by area within each packet, or interleaved.
      const int area = mixed ? k % areas : k / (perPacket / areas);
      const int i = p * perPacket + k;
      ek_test::PacketMessage m;
      m.origNet = kLink.net;
      m.origNode = kLink.node;
      m.destNet = kUs.net;
      m.destNode = kUs.node;
      char date[24];
      std::snprintf(date, sizeof date, "%02d Mar 24  %02d:%02d:%02d", 1 + i % 28, i / 3600 % 24,
                    i / 60 % 60, i % 60);
      m.date = date;
      m.subject = "Benchmark message " + std::to_string(i);
      m.text = ek_test::EchomailText(AreaTag(area), Body(i), kLink);
      const size_t areaLine = 5 + AreaTag(area).size() + 1;
      g.storedSizes[static_cast<size_t>(area)].push_back(kStoredHeader + m.text.size() - areaLine + 1);
      packet.message(m);
    }
    g.packets.push_back(packet.bytes());
  }
  return g;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(2);
  }
}

void MakeNode(const fs::path& node, const Generated& g, Job job) {
  fs::remove_all(node);
  for (const char* d : {"Netmail", "Bad", "Inbound", "Outbound"}) fs::create_directories(node / d);
  std::string areas = "Benchmark node ! Sysop\r\n";
  for (int a = 0; a < g.areas; ++a) {
    fs::create_directories(node / AreaDir(a));
    std::string dir = AreaDir(a);
    std::replace(dir.begin(), dir.end(), '/', '\\');
    // Forwarded mail goes to the links that did not send it.
    areas += dir + " " + AreaTag(a) +
             (job == Job::kToss ? " 2:250/20 2:250/30\r\n"
                                : job == Job::kTossScan ? " 2:250/20 2:250/30 2:250/40\r\n"
                                                        : " 2:250/30 2:250/40\r\n");
    if (job == Job::kScan) {
      WriteFile(node / AreaDir(a) / "1.MSG", HighWaterMark());
      const std::vector<std::string>& local = g.local[static_cast<size_t>(a)];
      for (size_t m = 0; m < local.size(); ++m) {
        WriteFile(node / AreaDir(a) / (std::to_string(m + 2) + ".MSG"), local[m]);
      }
    }
  }
  WriteFile(node / "Areas.Bbs", areas);
  WriteFile(node / "Ek.Cfg",
            "status_log Ek.Log\naddress 2:250/10\nprimary_zone 2\nnetmail Netmail\nbad_msgs Bad\n"
            "netfile Inbound\noutbound Outbound\ndefine_packer zip zip -j -q\n");
  for (size_t p = 0; p < g.packets.size(); ++p) {
    char name[32];
    std::snprintf(name, sizeof name, "Inbound/%08zX.PKT", p + 1);
    WriteFile(node / name, g.packets[p]);
    // Oldest first in packet order.
    struct timespec times[2] = {{1700000000 + static_cast<time_t>(p) * 60, 0},
                                {1700000000 + static_cast<time_t>(p) * 60, 0}};
    utimensat(AT_FDCWD, (node / name).c_str(), times, 0);
  }
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

double CpuSeconds(const struct rusage& u) {
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Wall and processor time of a piece of work. Processor time (user and
// system) leaves out the time the work waited for a processor, which on a
// shared machine is most of the difference between one run and the next.
struct Timing {
  double wall = 0;
  double cpu = 0;
  Timing& operator+=(const Timing& o) {
    wall += o.wall;
    cpu += o.cpu;
    return *this;
  }
};

// Times work done in this process.
class Stopwatch {
 public:
  Stopwatch() : start_(std::chrono::steady_clock::now()), cpu_(SelfCpu()) {}
  Timing elapsed() const { return {Seconds(std::chrono::steady_clock::now() - start_), SelfCpu() - cpu_}; }

 private:
  static double SelfCpu() {
    struct rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return CpuSeconds(u);
  }
  std::chrono::steady_clock::time_point start_;
  double cpu_;
};

struct TossRun {
  double seconds = 0;
  double cpuSeconds = 0;
  long maxRssKb = 0;
  int exitCode = -1;
};

// The toss runs are started by a launcher forked before anything is
// generated: a child inherits the resident size of the process it was forked
// from into its peak figure, and the launcher is small.
class Launcher {
 public:
  explicit Launcher(const std::string& ek) {
    int request[2], reply[2];
    if (pipe(request) != 0 || pipe(reply) != 0) std::exit(2);
    pid_ = fork();
    if (pid_ == 0) {
      close(request[1]);
      close(reply[0]);
      Serve(ek, request[0], reply[1]);
      _exit(0);
    }
    close(request[0]);
    close(reply[1]);
    out_ = request[1];
    in_ = reply[0];
  }
  ~Launcher() {
    close(out_);
    close(in_);
    waitpid(pid_, nullptr, 0);
  }

  TossRun toss(const std::string& node, Job job) {
    char path[4096] = {};
    std::snprintf(path, sizeof path, "%c%s", job == Job::kToss ? 'T' : job == Job::kTossScan ? 'B' : 'S',
                  node.c_str());
    TossRun r;
    if (write(out_, path, sizeof path) != static_cast<ssize_t>(sizeof path) ||
        read(in_, &r, sizeof r) != static_cast<ssize_t>(sizeof r)) {
      std::exit(2);
    }
    return r;
  }

 private:
  static void Serve(const std::string& ek, int in, int out) {
    char path[4096];
    while (read(in, path, sizeof path) == static_cast<ssize_t>(sizeof path)) {
      TossRun r;
      auto start = std::chrono::steady_clock::now();
      pid_t pid = fork();
      if (pid == 0) {
        if (chdir(path + 1) != 0) _exit(127);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        if (path[0] == 'T') execl(ek.c_str(), ek.c_str(), "TOSS", "-q", static_cast<char*>(nullptr));
        if (path[0] == 'B') {
          execl(ek.c_str(), ek.c_str(), "TOSS", "SCAN", "-q", static_cast<char*>(nullptr));
        }
        execl(ek.c_str(), ek.c_str(), "SCAN", "-q", static_cast<char*>(nullptr));
        _exit(127);
      }
      int status = 0;
      struct rusage usage {};
      wait4(pid, &status, 0, &usage);
      r.seconds = Seconds(std::chrono::steady_clock::now() - start);
      r.cpuSeconds = CpuSeconds(usage);
      r.maxRssKb = usage.ru_maxrss;
      r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      if (write(out, &r, sizeof r) != static_cast<ssize_t>(sizeof r)) return;
    }
  }

  pid_t pid_ = -1;
  int out_ = -1;
  int in_ = -1;
};

// The same number of files of the same sizes in the same directories.
Timing RunFloor(const fs::path& node, const Generated& g) {
  std::string bytes;
  Stopwatch watch;
  for (int a = 0; a < g.areas; ++a) {
    const std::string dir = (node / AreaDir(a)).string();
    unsigned number = 1000;
    for (size_t size : g.storedSizes[static_cast<size_t>(a)]) {
      bytes.assign(size, 'f');
      char path[512];
      std::snprintf(path, sizeof path, "%s/%u.FLR", dir.c_str(), number++);
      int fd = open(path, O_WRONLY | O_CREAT | O_EXCL, 0644);
      if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
          close(fd) != 0) {
        std::fprintf(stderr, "floor: cannot write %s\n", path);
        std::exit(2);
      }
    }
  }
  return watch.elapsed();
}

// Two outbound copies of the packet data after their headers, in writes of
// 128 KB, as the packet writer appends a flush of queued messages.
Timing RunOutboundFloor(const fs::path& node, const Generated& g) {
  constexpr size_t kChunk = 128 * 1024;
  Stopwatch watch;
  for (int copy = 0; copy < 2; ++copy) {
    const std::string path = (node / ("Outbound/floor" + std::to_string(copy) + ".OUT")).string();
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    bool ok = fd >= 0;
    for (const std::string& packet : g.packets) {
      for (size_t at = 58; ok && at < packet.size(); at += kChunk) {
        const size_t n = std::min(kChunk, packet.size() - at);
        ok = write(fd, packet.data() + at, n) == static_cast<ssize_t>(n);
      }
    }
    if (!ok || close(fd) != 0) {
      std::fprintf(stderr, "floor: cannot write %s\n", path.c_str());
      std::exit(2);
    }
  }
  return watch.elapsed();
}

// Every message file of the areas read and written back in place.
Timing RunRewriteFloor(const fs::path& node, int areas) {
  std::vector<std::string> files;
  for (int a = 0; a < areas; ++a) {
    for (const auto& e : fs::directory_iterator(node / AreaDir(a))) {
      if (e.path().filename() != "1.MSG") files.push_back(e.path().string());
    }
  }
  std::vector<char> buffer(64 * 1024);
  Stopwatch watch;
  for (const std::string& path : files) {
    int fd = open(path.c_str(), O_RDWR);
    const ssize_t n = fd < 0 ? -1 : read(fd, buffer.data(), buffer.size());
    if (n < 0 || pwrite(fd, buffer.data(), static_cast<size_t>(n), 0) != n || close(fd) != 0) {
      std::fprintf(stderr, "floor: cannot rewrite %s\n", path.c_str());
      std::exit(2);
    }
  }
  return watch.elapsed();
}

// Messages in an outbound packet: each echomail message's text starts with
// its AREA line, right after the NUL of its subject.
size_t CountPacked(const fs::path& packet) {
  FILE* f = std::fopen(packet.c_str(), "rb");
  if (!f) return 0;
  std::string bytes;
  char block[65536];
  for (size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;) bytes.append(block, n);
  std::fclose(f);
  const std::string mark = std::string(1, '\0') + "AREA:BENCH.";
  size_t count = 0;
  for (size_t at = bytes.find(mark); at != std::string::npos; at = bytes.find(mark, at + 1)) ++count;
  return count;
}

size_t CountStored(const fs::path& node, int areas) {
  size_t n = 0;
  for (int a = 0; a < areas; ++a) {
    for (const auto& e : fs::directory_iterator(node / AreaDir(a))) {
      if (e.path().extension() == ".Msg") ++n;
    }
  }
  return n;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct CaseResult {
  Case c;
  double ratio = 0;     // wall time
  double cpuRatio = 0;  // processor time
  double rate = 0;
  long peakKb = 0;
};

// Paired runs of one case; false when ek did not do the work.
bool RunCase(Launcher& launcher, const Options& opt, const fs::path& node, const Case& c, CaseResult& out) {
  const char* jobName = opt.job == Job::kToss ? "TOSS" : opt.job == Job::kTossScan ? "TOSS SCAN" : "SCAN";
  if (opt.job == Job::kScan) {
    std::printf("\n%s: %d local messages in %d areas\n", jobName, kMessages, c.areas);
  } else {
    std::printf("\n%s, %s: %d messages, %d packets\n", jobName, CaseName(opt.job, c).c_str(), kMessages,
                opt.packets);
  }
  const Generated g = opt.job == Job::kScan ? GenerateLocal(c.areas) : Generate(c.mixed, c.areas, opt.packets);
  size_t packetBytes = 0;
  for (const std::string& p : g.packets) packetBytes += p.size();
  if (opt.job != Job::kScan) {
    std::printf("Packets: %zu bytes in all, %.0f bytes per message\n", packetBytes,
                static_cast<double>(packetBytes) / kMessages);
  }
  if (opt.prepare) {
    MakeNode(node, g, opt.job);
    std::printf("Node written to %s\n", node.c_str());
    return true;
  }

  std::vector<double> ratios, cpuRatios, rates;
  long peakKb = 0;
  for (int run = 0; run < opt.runs; ++run) {
    MakeNode(node, g, opt.job);
    sync();
    TossRun t = launcher.toss(node.string(), opt.job);
    if (opt.job != Job::kScan) {
      size_t stored = CountStored(node, c.areas);
      const int expected = opt.job == Job::kToss ? 1 : 4;  // TOSS SCAN also sends mail
      if (t.exitCode != expected || stored != static_cast<size_t>(kMessages)) {
        std::fprintf(stderr, "run %d: ek exited %d and stored %zu of %d messages\n", run + 1, t.exitCode,
                     stored, kMessages);
        return false;
      }
    } else if (t.exitCode != 4) {
      std::fprintf(stderr, "run %d: ek exited %d\n", run + 1, t.exitCode);
      return false;
    }
    if (opt.job != Job::kToss) {
      for (const char* packet : kDownlinkPackets) {
        const size_t sent = CountPacked(node / packet);
        if (sent != static_cast<size_t>(kMessages)) {
          std::fprintf(stderr, "run %d: %s holds %zu of %d messages\n", run + 1, packet, sent, kMessages);
          return false;
        }
      }
    }
    sync();
    Timing floor;
    if (opt.job == Job::kScan) {
      floor = RunRewriteFloor(node, c.areas);
    } else {
      floor = RunFloor(node, g);
      if (opt.job == Job::kTossScan) floor += RunOutboundFloor(node, g);
    }
    ratios.push_back(t.seconds / floor.wall);
    cpuRatios.push_back(t.cpuSeconds / floor.cpu);
    rates.push_back(kMessages / t.seconds);
    peakKb = std::max(peakKb, t.maxRssKb);
    std::printf("run %d: %s %.3f s (%.0f msgs/s, peak %ld KB), floor %.3f s, ratio %.2f; cpu %.3f s, floor %.3f s, ratio %.2f\n",
                run + 1, jobName, t.seconds, kMessages / t.seconds, t.maxRssKb, floor.wall, t.seconds / floor.wall,
                t.cpuSeconds, floor.cpu, t.cpuSeconds / floor.cpu);
  }
  out = CaseResult{c, Median(ratios), Median(cpuRatios), Median(rates), peakKb};
  std::printf("median over %d runs: %.0f messages/s, ek/floor ratio %.2f (cpu %.2f), peak memory %ld KB\n",
              opt.runs, out.rate, out.ratio, out.cpuRatio, out.peakKb);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  bool picked = false;  // --areas or --mixed: one case only
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--job" && i + 1 < argc) {
      const std::string job = argv[++i];
      if (job == "toss") {
        opt.job = Job::kToss;
      } else if (job == "tossscan") {
        opt.job = Job::kTossScan;
      } else if (job == "scan") {
        opt.job = Job::kScan;
      } else {
        std::fprintf(stderr, "--job is toss, tossscan or scan\n");
        return 2;
      }
    } else if (a == "--runs" && i + 1 < argc) {
      opt.runs = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--mixed") {
      opt.mixed = true;
      picked = true;
    } else if (a == "--areas" && i + 1 < argc) {
      opt.areas = std::atoi(argv[++i]);
      if (opt.areas < 1 || opt.areas > 512) {
        std::fprintf(stderr, "--areas is 1 to 512\n");
        return 2;
      }
      picked = true;
    } else if (a == "--keep") {
      opt.keep = true;
    } else if (a == "--packets" && i + 1 < argc) {
      opt.packets = std::atoi(argv[++i]);
      if (opt.packets < 1 || kMessages % opt.packets != 0) {
        std::fprintf(stderr, "--packets must divide %d messages\n", kMessages);
        return 2;
      }
    } else if (a == "--prepare") {
      opt.prepare = true;
    } else if (a == "--dir" && i + 1 < argc) {
      opt.dir = argv[++i];
    } else if (a == "--ek" && i + 1 < argc) {
      opt.ek = argv[++i];
    } else {
      std::fprintf(stderr,
                   "usage: ek_bench [--job toss|tossscan|scan] [--runs N] [--packets N] [--areas N] [--mixed]\n"
                   "                [--keep] [--prepare] [--dir PATH] [--ek PATH]\n");
      return 2;
    }
  }

  std::vector<Case> cases;
  if (picked) {
    cases.push_back(Case{opt.mixed, opt.areas ? opt.areas : kStandardAreas[0]});
  } else {
    for (int areas : kStandardAreas) {
      for (bool mixed : {false, true}) {
        if (mixed && opt.job == Job::kScan) continue;  // local messages have no packet order
        cases.push_back(Case{mixed, areas});
      }
    }
  }
  for (const Case& c : cases) {
    if (opt.job != Job::kScan && (kMessages / opt.packets) % c.areas != 0) {
      std::fprintf(stderr, "--packets must divide %d messages into whole areas of %d\n", kMessages, c.areas);
      return 2;
    }
  }
  if (opt.prepare && cases.size() > 1) cases.resize(1);

  Launcher launcher(opt.ek);
  fs::path node = opt.dir.empty() ? fs::temp_directory_path() / ("ek-bench-" + std::to_string(getpid()))
                                  : fs::path(opt.dir);
  std::vector<CaseResult> results;
  for (const Case& c : cases) {
    CaseResult r;
    if (!RunCase(launcher, opt, node, c, r)) return 1;
    results.push_back(r);
  }
  if (opt.prepare) return 0;

  const char* jobName = opt.job == Job::kToss ? "TOSS" : opt.job == Job::kTossScan ? "TOSS SCAN" : "SCAN";
  std::printf("\n%s, medians over %d paired runs:\n", jobName, opt.runs);
  std::printf("  %-26s %12s %14s %14s %12s\n", "case", "messages/s", "ek/floor", "cpu ek/floor", "peak KB");
  for (const CaseResult& r : results) {
    std::printf("  %-26s %12.0f %14.2f %14.2f %12ld\n", CaseName(opt.job, r.c).c_str(), r.rate, r.ratio,
                r.cpuRatio, r.peakKb);
  }
  if (!opt.keep) fs::remove_all(node);
  return 0;
}
