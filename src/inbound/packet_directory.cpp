#include "run/report.h"
#include "inbound/packet_directory.h"

#include "run/run_end.h"
#include "log/log.h"
#include "run/run_state.h"
#include "base/text_edit.h"
#include "platform/dos_name.h"
#include "inbound/packet_tosser.h"
#include "base/tag_crc.h"
#include "run/area_records.h"
#include "msgbase/packet_header.h"
#include "run/toss_journal.h"

namespace ek {

namespace {

constexpr uint32_t kMinInboundFileSize = 28;
constexpr size_t kDashFreeLength = 8;
constexpr int kMaxBadNumber = 999;

const std::vector<std::string_view> kPacketExtensions = {"PKT"};

bool IsPassedOver(const std::vector<std::string>& passedOver, std::string_view name) {
  for (const std::string& other : passedOver) {
    if (EqualsNoCase(other, name)) return true;
  }
  return false;
}

bool HasListedExtension(std::string_view name, const std::vector<std::string_view>& extensions,
                        size_t compareLength) {
  size_t dot = name.find('.');
  if (dot == std::string_view::npos) return false;
  std::string_view extension = name.substr(dot + 1);
  for (std::string_view wanted : extensions) {
    size_t n = std::min(compareLength, wanted.size());
    // A shorter extension than the compared length never matches a longer
    // listed string.
    if (extension.size() < n) continue;
    if (EqualsNoCase(extension.substr(0, n), wanted.substr(0, n))) return true;
  }
  return false;
}

// A name for a log line: control characters shown as "?".
std::string ShownName(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) c = '?';
  }
  return out;
}

}  // namespace

std::vector<std::string> PassedOverIn(RunState& run, std::string_view directory) {
  std::vector<std::string> names;
  const std::string hostDirectory = run.host.hostPath(directory.empty() ? "." : directory) + "/";
  for (const std::string& file : run.stuckFiles) {
    if (file.size() > hostDirectory.size() && file.compare(0, hostDirectory.size(), hostDirectory) == 0 &&
        file.find('/', hostDirectory.size()) == std::string::npos) {
      names.push_back(file.substr(hostDirectory.size()));
    }
  }
  return names;
}

void PassOver(RunState& run, std::string_view directory, std::string_view name) {
  run.stuckFiles.push_back(run.host.hostPath(directory.empty() ? "." : directory) + "/" +
                           std::string(name));
}

bool PickOldestFile(RunState& run, std::string_view pattern,
                    const std::vector<std::string_view>& extensions, size_t compareLength,
                    PickedFile& picked, std::vector<std::string>& passedOver) {
  const size_t cut = pattern.find_last_of("\\/:");
  const std::string_view directory = cut == std::string_view::npos ? "" : pattern.substr(0, cut);
  bool found = false;
  DosStamp oldest;
  for (const DirEntry& entry : run.host.list(pattern, kAttrDirectory | kAttrSpecial)) {
    if (entry.attributes & (kAttrHidden | kAttrSystem)) continue;
    if (entry.name.find('.') == std::string::npos) continue;
    if (entry.name.substr(0, kDashFreeLength).find('-') != std::string::npos) continue;
    if (!HasListedExtension(entry.name, extensions, compareLength)) continue;
    if (IsPassedOver(passedOver, entry.name)) continue;
    // Named like mail but not a file the tosser may open, rename or delete.
    const char* unfit = nullptr;
    if (entry.attributes & kAttrLink)
      unfit = "a symbolic link";
    else if (entry.attributes & kAttrDirectory)
      unfit = "a directory";
    else if (entry.attributes & kAttrSpecial)
      unfit = "not an ordinary file";
    else if (!HasDosForm(entry.name))
      unfit = "a name without a DOS form";
    if (unfit) {
      LogMessage(run.log, Format("!Passing over '%s': %s", JoinPath(run.log.pathForm, directory, ShownName(entry.name)).c_str(),
                                 unfit));
      passedOver.push_back(entry.name);
      PassOver(run, directory, entry.name);
      continue;
    }
    if (entry.size < kMinInboundFileSize) continue;
    if (found && (entry.stamp.date > oldest.date ||
                  (entry.stamp.date == oldest.date && entry.stamp.time >= oldest.time))) {
      continue;
    }
    found = true;
    oldest = entry.stamp;
    picked.name = entry.name;
    picked.size = entry.size;
  }
  return found;
}

namespace {

enum class Tossed { kGone, kStays, kLimitReached };

// Tosses one packet and deletes it or moves it aside by its result; the
// journal of the packet goes once that is done.
Tossed TossAndDispose(RunState& run, std::string_view directory, const std::string& name) {
  const std::string path = JoinPath(run.log.pathForm, directory, name);
  bool gone = true;
  bool limit = false;
  switch (TossPacket(run, directory, name)) {
    case kTossOk:
      Progress(run.log, Format("Toss of bundle %s successful, deleting.\n", path.c_str()));
      // A forwarded packet has gone into its bundle already.
      if (run.host.exists(path) && !run.host.remove(path)) {
        LogSystemError(run.log, Format("!Unable to delete '%s'", path.c_str()));
        gone = false;
      }
      ReportAreas(run);
      limit = run.totals.maximumReached;
      break;
    case kTossGrunged:
      Progress(run.log, "\nGrunged bundle, saving as ");
      gone = MoveBadBundle(run, directory, name, "BAD_BNDL");
      break;
    case kTossEmpty:
      Progress(run.log, "\nNull bundle, deleting.\n");
      if (!run.host.remove(path)) {
        LogSystemError(run.log, Format("!Unable to delete '%s'", path.c_str()));
        gone = false;
      }
      break;
    case kTossIoFailure:
      Progress(run.log, Format("\nIO failure while unpacking %s, saving as ", path.c_str()));
      gone = MoveBadBundle(run, directory, name, "BAD_BNDL");
      break;
    default:
      Progress(run.log, Format("\nBad password for bundle %s, saving as ", path.c_str()));
      gone = MoveBadBundle(run, directory, name, "SEC_BNDL");
      break;
  }
  EndJournalPacket(run);
  if (!gone) PassOver(run, directory, name);
  if (limit) return Tossed::kLimitReached;
  return gone ? Tossed::kGone : Tossed::kStays;
}

// Whether the packet a journal names is still there as it was.
bool JournalledPacketThere(RunState& run, const JournalPacket& packet) {
  std::unique_ptr<File> file =
      run.host.open(JoinPath(run.log.pathForm, packet.directory, packet.name), OpenMode::ReadPlain);
  char head[kPacketHeaderSize];
  return file && file->size() == static_cast<int64_t>(packet.size) && file->readFully(head, sizeof head) &&
         Crc16Upper(0, std::string_view(head, sizeof head)) == packet.headCheck;
}

// The packet whose toss an earlier run did not finish comes before any
// other, so that its journal is not lost; when it is gone, the duplicate
// keys its journal holds are kept. False when the max_msgs limit was
// reached.
bool ResumeJournalledPacket(RunState& run) {
  if (!ReadTossJournal(run)) return true;
  const JournalPacket packet = run.journal.recorded;
  if (JournalledPacketThere(run, packet)) {
    return TossAndDispose(run, packet.directory, packet.name) != Tossed::kLimitReached;
  }
  ReplayJournalKeys(run, run.journal.earlier.keys);
  SaveDupeArea(run);
  EndJournalPacket(run);
  return true;
}

}  // namespace

int TossPacketDirectory(RunState& run, std::string_view directory) {
  if (!run.journal.looked && !ResumeJournalledPacket(run)) return 1;
  const PathForm form = run.log.pathForm;
  const std::string pattern = JoinPath(form, directory, "*.PKT");
  bool processed = false;
  PickedFile packet;
  for (;;) {
    CheckBreak(run);
    // Files of this directory passed over earlier in the run, also in
    // another pass over it (the current directory is tossed after each
    // bundle).
    std::vector<std::string> stuck = PassedOverIn(run, directory);
    if (!PickOldestFile(run, pattern, kPacketExtensions, 3, packet, stuck)) break;
    processed = true;
    if (TossAndDispose(run, directory, packet.name) == Tossed::kLimitReached) return 1;
  }
  return processed ? 1 : 0;
}

bool MoveBadBundle(RunState& run, std::string_view directory, std::string_view name,
                   std::string_view base) {
  const std::string from = JoinPath(run.log.pathForm, directory, name);
  const std::string stem = JoinPath(run.log.pathForm, directory, base);
  const std::string fileName(name);
  const std::string baseName(base);
  for (int number = 0; number <= kMaxBadNumber; ++number) {
    const std::string target = stem + Format(".%03d", number);
    if (run.host.exists(target)) continue;
    if (run.host.rename(from, target)) {
      LogMessage(run.log, Format("!Renamed '%s' to '%s.%03d'", fileName.c_str(), baseName.c_str(), number));
      return true;
    }
    // Taken meanwhile: the next number. Any other refusal keeps the file.
    if (run.host.exists(target)) continue;
    LogSystemError(run.log, Format("!Could not rename '%s' to '%s.%03d'; left where it is",
                                   fileName.c_str(), baseName.c_str(), number));
    return false;
  }
  // A file with messages in it is never deleted for want of a name.
  LogMessage(run.log, Format("!Could not rename '%s': %s.000 to %s.999 are all taken; left where it is",
                             fileName.c_str(), baseName.c_str(), baseName.c_str()));
  return false;
}

}  // namespace ek
