/*
 * Carries a bundle's unpack through steps that a later run can take up again, with the directory
 * on disk as the record of how far it got. MakePrivateUnpack comes first and the unpacker then
 * runs in OUT; RecordUnpackEnd must come before MovePacketsOut, since it counts the packets while
 * they are still there. LeftOverUnpacks rebuilds the same PrivateUnpack from STATE, so that the
 * move and the removal can be done again: a packet already moved is no longer in OUT.
 */
#include "inbound/private_unpack.h"

#include <cstdlib>
#include <memory>

#include "base/format.h"
#include "base/path_text.h"
#include "base/tag_crc.h"
#include "inbound/packet_directory.h"
#include "log/log.h"
#include "run/run_state.h"

namespace ek {

namespace {

constexpr std::string_view kUnpackBase = "EKUNPACK";
constexpr int kMaxUnpackNumber = 999;
constexpr std::string_view kStateName = "STATE";
constexpr std::string_view kStateHead = "EK unpack 1";
// Fresh names tried for a packet whose own name is taken in the current
// directory.
constexpr uint32_t kFreshNamesTried = 4096;

const std::vector<std::string_view> kPacketExtension = {"PKT"};

std::string InUnpack(const RunState& run, const PrivateUnpack& unpack, std::string_view name) {
  return JoinPath(run.log.pathForm, unpack.directory, name);
}

// Five lines, each ended by a line feed, in the order ReadState takes them apart; a change here
// needs the same change there.
std::string StateText(const PrivateUnpack& unpack) {
  return Format("%s\n%s\n%lu %u %u\n%d\n%d\n", std::string(kStateHead).c_str(), unpack.bundle.c_str(),
                static_cast<unsigned long>(unpack.size), static_cast<unsigned>(unpack.stamp.date),
                static_cast<unsigned>(unpack.stamp.time), unpack.result, unpack.packets);
}

// Reads STATE; false when it is missing or not whole.
bool ReadState(RunState& run, PrivateUnpack& unpack) {
  std::unique_ptr<File> file = run.host.open(InUnpack(run, unpack, kStateName), OpenMode::ReadPlain);
  if (!file) return false;
  std::string text(4096, '\0');
  long got = file->read(text.data(), text.size());
  if (got <= 0) return false;
  text.resize(static_cast<size_t>(got));
  std::vector<std::string> lines;
  for (size_t from = 0; from < text.size();) {
    size_t end = text.find('\n', from);
    if (end == std::string::npos) return false;  // every line ends in a line feed
    lines.push_back(text.substr(from, end - from));
    from = end + 1;
  }
  if (lines.size() != 5 || lines[0] != kStateHead || lines[1].empty()) return false;
  unpack.bundle = lines[1];
  char* end = nullptr;
  const char* at = lines[2].c_str();
  // Each call goes on where the one before stopped, so one test of *end after the third covers the
  // rest of the line: "5000 100 200" gives size 5000, date 100, time 200. A date or time above
  // 0xFFFF would lose bits in its 16-bit field and is turned down.
  unsigned long size = std::strtoul(at, &end, 10);
  unsigned long date = std::strtoul(end, &end, 10);
  unsigned long time = std::strtoul(end, &end, 10);
  if (*end != '\0' || date > 0xFFFF || time > 0xFFFF) return false;
  unpack.size = static_cast<uint32_t>(size);
  unpack.stamp = DosStamp{static_cast<uint16_t>(date), static_cast<uint16_t>(time)};
  unpack.result = static_cast<int>(std::strtol(lines[3].c_str(), &end, 10));
  if (*end != '\0' || lines[3].empty()) return false;
  unpack.packets = static_cast<int>(std::strtol(lines[4].c_str(), &end, 10));
  return *end == '\0' && !lines[4].empty() && unpack.packets >= 0;
}

// A name for a packet whose own name is taken: eight hexadecimal digits,
// counting on from the name's own number when it has one.
std::string FreshPacketName(std::string_view name, uint32_t attempt) {
  uint32_t start = 0;
  const std::string base(name.substr(0, name.find('.')));
  char* end = nullptr;
  // With attempt 0, 0000001F.PKT becomes 00000020.PKT, and FFFFFFFF wraps round to 00000000. A
  // base of another length leaves end null, and one that is not a number throughout leaves *end
  // set; both start from the CRC of the name instead.
  if (base.size() == 8) start = static_cast<uint32_t>(std::strtoul(base.c_str(), &end, 16));
  if (end == nullptr || *end != '\0') start = TagCrc16(name);
  return Format("%08lx.PKT", static_cast<unsigned long>(start + attempt + 1));
}

}  // namespace

std::string UnpackOutDirectory(const RunState& run, const PrivateUnpack& unpack) {
  return InUnpack(run, unpack, "OUT");
}

bool MakePrivateUnpack(RunState& run, PrivateUnpack& unpack) {
  for (int number = 0; number <= kMaxUnpackNumber; ++number) {
    const std::string name = Format("%s.%03d", std::string(kUnpackBase).c_str(), number);
    if (run.host.exists(name)) continue;
    if (!run.host.makeDirectory(name)) {
      // Only a name that exists by now leads on to the next number; any other failure ends the
      // search.
      if (run.host.exists(name)) continue;  // made meanwhile
      LogSystemError(run.log, Format("!Unable to create directory '%s'", name.c_str()));
      return false;
    }
    unpack.directory = name;
    if (run.host.makeDirectory(UnpackOutDirectory(run, unpack))) return true;
    // Logged before the tree is removed, because LogSystemError takes the host's last error text,
    // which the removal may change.
    LogSystemError(run.log, Format("!Unable to create directory '%s'", UnpackOutDirectory(run, unpack).c_str()));
    run.host.removeTree(name);
    return false;
  }
  LogMessage(run.log, Format("!Unable to create directory '%s.nnn': 000 to 999 are all taken",
                             std::string(kUnpackBase).c_str()));
  return false;
}

// The caller must have filled in bundle, size, stamp and result, as StateText writes them all.
// Each counted name goes into seen, so that the next pick passes it over.
bool RecordUnpackEnd(RunState& run, PrivateUnpack& unpack) {
  const std::string out = UnpackOutDirectory(run, unpack);
  const std::string pattern = JoinPath(run.log.pathForm, out, "*.PKT");
  std::vector<std::string> seen;
  PickedFile packet;
  unpack.packets = 0;
  while (PickOldestFile(run, pattern, kPacketExtension, 3, packet, seen)) {
    ++unpack.packets;
    seen.push_back(packet.name);
  }
  // Written under another name and then renamed, so that STATE is whole.
  const std::string fresh = InUnpack(run, unpack, "STATE.NEW");
  std::unique_ptr<File> file = run.host.open(fresh, OpenMode::CreateNew);
  if (!file) return false;
  const bool written = file->writeAll(StateText(unpack));
  // The close is tested first so that it runs after a failed write too; a failure of either keeps
  // the file from being renamed to STATE.
  if (!file->close() || !written) return false;
  return run.host.rename(fresh, InUnpack(run, unpack, kStateName));
}

void MovePacketsOut(RunState& run, const PrivateUnpack& unpack) {
  const std::string out = UnpackOutDirectory(run, unpack);
  const std::string pattern = JoinPath(run.log.pathForm, out, "*.PKT");
  std::vector<std::string> stuck = PassedOverIn(run, out);
  PickedFile packet;
  while (PickOldestFile(run, pattern, kPacketExtension, 3, packet, stuck)) {
    const std::string from = JoinPath(run.log.pathForm, out, packet.name);
    bool moved = run.host.rename(from, JoinPath(run.log.pathForm, ".", packet.name));
    // Reached only when the packet's own name failed; a fresh name that exists uses up an attempt
    // without a rename.
    for (uint32_t attempt = 0; !moved && attempt < kFreshNamesTried; ++attempt) {
      const std::string name = FreshPacketName(packet.name, attempt);
      if (run.host.exists(JoinPath(run.log.pathForm, ".", name))) continue;
      moved = run.host.rename(from, JoinPath(run.log.pathForm, ".", name));
    }
    if (!moved) {
      LogSystemError(run.log, Format("!Unable to move '%s' out of '%s'", packet.name.c_str(), out.c_str()));
      // The packet is still in OUT, and without its name in this list the loop would pick it again
      // and again.
      stuck.push_back(packet.name);
    }
  }
}

void RemovePrivateUnpack(RunState& run, const PrivateUnpack& unpack) {
  if (!run.host.removeTree(unpack.directory)) {
    LogSystemError(run.log, Format("!Unable to delete '%s'", unpack.directory.c_str()));
  }
}

std::vector<PrivateUnpack> LeftOverUnpacks(RunState& run) {
  std::vector<PrivateUnpack> found;
  const std::string pattern = Format("%s.*", std::string(kUnpackBase).c_str());
  for (const DirEntry& entry : run.host.list(pattern, kAttrDirectory)) {
    // Plain files and links that match the pattern are left alone, so removeTree is not called on
    // a link.
    if (!(entry.attributes & kAttrDirectory) || (entry.attributes & kAttrLink)) continue;
    PrivateUnpack unpack;
    unpack.directory = entry.name;
    // A directory that holds only STATE.NEW counts as not ended, since ReadState opens nothing but
    // STATE.
    if (ReadState(run, unpack)) {
      LogMessage(run.log, Format("!Finishing the unpack of '%s' that an earlier run began", unpack.bundle.c_str()));
      found.push_back(std::move(unpack));
    } else {
      LogMessage(run.log, Format("!Removing '%s': its unpack did not end", entry.name.c_str()));
      RemovePrivateUnpack(run, unpack);
    }
  }
  return found;
}

}  // namespace ek
