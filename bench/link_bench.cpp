// LINK benchmark: one echomail area of 10,000 stored messages in threads of
// 1 to 50 messages each ("Subject" and "Re: Subject"), numbers shuffled so
// that the threads interleave, all links 0; relinked by "ek LINK -q" on a
// scratch node. Compared with the floor of the same file work done directly:
// list the directory once, read the header of every message that LINK takes
// (open, read 190 bytes, close), and write the six link bytes of every
// message whose links LINK changed (open, write at offset 184, close).
//
//   ek_link_bench [--runs N] [--messages N] [--scale] [--keep] [--dir PATH] [--ek PATH]
//
// --scale repeats the measure for areas of 2,500, 5,000, 10,000 and 20,000
// messages, to show how the time grows with the size of the area.
// Reported per size: the LINK time, the floor time and their ratio, medians
// over the runs; also the time of "ek LINK -q" over an empty area (the
// start-up and the reading of the configuration), which the floor lacks.
#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "msgbase/msg_header.h"
#include "netmail/reply_link.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kLinksOffset = 184;

struct Options {
  int runs = 5;
  int messages = 10000;
  bool scale = false;
  bool keep = false;
  std::string dir;
  std::string ek = EK_BINARY;
};

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(2);
  }
}

std::string Message(int thread, bool reply, int number) {
  ek::MsgHeader h;
  ek::SetField(h.from, "Bench Writer");
  ek::SetField(h.to, "All");
  ek::SetField(h.subject, (reply ? "Re: Thread " : "Thread ") + std::to_string(thread) + " topic");
  ek::SetField(h.date, "20 Dec 26  09:00:00");
  h.attribute = 0;
  uint8_t bytes[ek::kMsgHeaderSize];
  ek::EncodeMsgHeader(h, bytes);
  std::string text = "Message " + std::to_string(number) + " of thread " + std::to_string(thread) + "\r";
  while (text.size() < 600) text += "Some words of the message text, as a reply would have.\r";
  text += " * Origin: Bench (2:250/20)\r";
  return std::string(reinterpret_cast<char*>(bytes), sizeof bytes) + text + std::string(1, '\0');
}

// A node whose second area holds `messages` messages (the first area, never
// linked, is empty).
void MakeNode(const fs::path& node, int messages) {
  fs::remove_all(node);
  for (const char* d : {"Netmail", "Bad", "Outbound", "Echo/First", "Echo/Bench"}) {
    fs::create_directories(node / d);
  }
  WriteFile(node / "Areas.Bbs",
            "Benchmark node ! Sysop\r\nEcho\\First FIRST 2:250/20\r\nEcho\\Bench BENCH 2:250/20\r\n");
  WriteFile(node / "Ek.Cfg",
            "address 2:250/10\nprimary_zone 2\nnetmail Netmail\nbad_msgs Bad\n"
            "outbound Outbound\ndefine_packer zip zip -j -q\n");
  std::mt19937 random(20261220);
  std::uniform_int_distribution<int> threadSize(1, 50);
  std::vector<std::pair<int, bool>> order;  // thread, is a reply
  for (int thread = 0; static_cast<int>(order.size()) < messages; ++thread) {
    int size = threadSize(random);
    for (int k = 0; k < size && static_cast<int>(order.size()) < messages; ++k) {
      order.emplace_back(thread, k > 0);
    }
  }
  std::shuffle(order.begin(), order.end(), random);
  for (int i = 0; i < messages; ++i) {
    int number = i + 2;
    WriteFile(node / "Echo/Bench" / (std::to_string(number) + ".MSG"),
              Message(order[static_cast<size_t>(i)].first, order[static_cast<size_t>(i)].second, number));
  }
}

struct Links {
  uint8_t bytes[6];
  bool operator==(const Links& o) const { return std::memcmp(bytes, o.bytes, 6) == 0; }
};

// Names of the area directory in the order LINK takes them, and their links.
std::vector<std::pair<std::string, Links>> ReadLinks(const fs::path& area) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(area)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  std::vector<std::pair<std::string, Links>> out;
  for (const std::string& name : names) {
    if (std::atoi(name.c_str()) < 2) continue;
    Links l{};
    int fd = open((area / name).c_str(), O_RDONLY);
    if (fd < 0 || pread(fd, l.bytes, 6, kLinksOffset) != 6) std::exit(2);
    close(fd);
    out.emplace_back(name, l);
  }
  return out;
}

double RunEk(const std::string& ek, const fs::path& node) {
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(node.c_str()) != 0) _exit(127);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    execl(ek.c_str(), ek.c_str(), "LINK", "-q", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  double seconds = Seconds(std::chrono::steady_clock::now() - start);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "ek LINK ended with status %d\n", status);
    std::exit(1);
  }
  return seconds;
}

// The file work LINK cannot do without: one listing, one header read per
// message taken, one six-byte write per message changed.
double RunFloor(const fs::path& area, const std::vector<std::string>& changed) {
  auto start = std::chrono::steady_clock::now();
  std::vector<std::string> names;
  DIR* d = opendir(area.c_str());
  if (!d) std::exit(2);
  while (dirent* e = readdir(d)) names.emplace_back(e->d_name);
  closedir(d);
  std::sort(names.begin(), names.end());
  uint8_t header[ek::kMsgHeaderSize];
  size_t taken = 0;
  for (const std::string& name : names) {
    if (std::atoi(name.c_str()) < 2) continue;
    int fd = open((area / name).c_str(), O_RDONLY);
    if (fd < 0 || read(fd, header, sizeof header) != static_cast<ssize_t>(sizeof header)) std::exit(2);
    close(fd);
    ++taken;
  }
  for (auto it = changed.rbegin(); it != changed.rend(); ++it) {
    int fd = open((area / *it).c_str(), O_RDWR);
    if (fd < 0 || pread(fd, header, 6, kLinksOffset) != 6 || pwrite(fd, header, 6, kLinksOffset) != 6) {
      std::exit(2);
    }
    close(fd);
  }
  return Seconds(std::chrono::steady_clock::now() - start);
}

struct Figures {
  double ek = 0, floor = 0, ratio = 0;
  size_t changed = 0;
};

Figures Measure(const Options& opt, const fs::path& node, int messages) {
  std::vector<double> eks, floors, ratios;
  size_t changedCount = 0;
  for (int run = 0; run < opt.runs; ++run) {
    MakeNode(node, messages);
    const auto before = ReadLinks(node / "Echo/Bench");
    sync();
    double ek = RunEk(opt.ek, node);
    const auto after = ReadLinks(node / "Echo/Bench");
    std::vector<std::string> changed;
    for (size_t i = 0; i < after.size() && i < before.size(); ++i) {
      if (!(after[i].second == before[i].second)) changed.push_back(after[i].first);
    }
    if (changed.empty()) {
      std::fprintf(stderr, "ek LINK changed no links\n");
      std::exit(1);
    }
    changedCount = changed.size();
    sync();
    double floor = RunFloor(node / "Echo/Bench", changed);
    eks.push_back(ek);
    floors.push_back(floor);
    ratios.push_back(ek / floor);
  }
  return {Median(eks), Median(floors), Median(ratios), changedCount};
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--runs" && i + 1 < argc) {
      opt.runs = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--messages" && i + 1 < argc) {
      opt.messages = std::clamp(std::atoi(argv[++i]), 1, 60000);
    } else if (a == "--scale") {
      opt.scale = true;
    } else if (a == "--keep") {
      opt.keep = true;
    } else if (a == "--dir" && i + 1 < argc) {
      opt.dir = argv[++i];
    } else if (a == "--ek" && i + 1 < argc) {
      opt.ek = argv[++i];
    } else {
      std::fprintf(stderr,
                   "usage: ek_link_bench [--runs N] [--messages N] [--scale] [--keep] [--dir PATH] [--ek PATH]\n");
      return 2;
    }
  }
  fs::path node = opt.dir.empty() ? fs::temp_directory_path() / ("ek-link-bench-" + std::to_string(getpid()))
                                  : fs::path(opt.dir);

  std::vector<double> empty;
  for (int run = 0; run < opt.runs; ++run) {
    MakeNode(node, 0);
    empty.push_back(RunEk(opt.ek, node));
  }
  std::printf("ek LINK over an empty area: %.3f s (start-up, configuration, areas)\n", Median(empty));

  std::vector<int> sizes = opt.scale ? std::vector<int>{2500, 5000, 10000, 20000} : std::vector<int>{opt.messages};
  std::printf("%9s %9s %10s %10s %7s %12s\n", "messages", "changed", "LINK s", "floor s", "ratio", "ms/1000 msgs");
  for (int messages : sizes) {
    Figures f = Measure(opt, node, messages);
    std::printf("%9d %9zu %10.4f %10.4f %7.2f %12.3f\n", messages, f.changed, f.ek, f.floor, f.ratio,
                1000.0 * f.ek / messages * 1000.0);
  }
  std::printf("(medians over %d runs)\n", opt.runs);
  if (!opt.keep) fs::remove_all(node);
  return 0;
}
