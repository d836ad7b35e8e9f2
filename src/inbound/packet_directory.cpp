#include "run/report.h"
#include "inbound/packet_directory.h"

#include "run/run_end.h"
#include "log/log.h"
#include "run/run_state.h"
#include "base/text_edit.h"
#include "inbound/packet_tosser.h"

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

}  // namespace

bool PickOldestFile(RunState& run, std::string_view pattern,
                    const std::vector<std::string_view>& extensions, size_t compareLength,
                    PickedFile& picked, const std::vector<std::string>& passedOver) {
  bool found = false;
  DosStamp oldest;
  for (const DirEntry& entry : run.host.list(pattern, 0)) {
    if (entry.attributes & (kAttrDirectory | kAttrHidden | kAttrSystem)) continue;
    if (entry.size < kMinInboundFileSize) continue;
    if (entry.name.find('.') == std::string::npos) continue;
    if (entry.name.substr(0, kDashFreeLength).find('-') != std::string::npos) continue;
    if (!HasListedExtension(entry.name, extensions, compareLength)) continue;
    if (IsPassedOver(passedOver, entry.name)) continue;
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

int TossPacketDirectory(RunState& run, std::string_view directory) {
  const PathForm form = run.log.pathForm;
  const std::string pattern = JoinPath(form, directory, "*.PKT");
  // Files of this directory that got stuck earlier in the run, also in
  // another pass over it (the current directory is tossed after each bundle).
  std::vector<std::string> stuck;
  const std::string hostDirectory = run.host.hostPath(directory.empty() ? "." : directory) + "/";
  for (const std::string& file : run.stuckFiles) {
    if (file.size() > hostDirectory.size() && file.compare(0, hostDirectory.size(), hostDirectory) == 0 &&
        file.find('/', hostDirectory.size()) == std::string::npos) {
      stuck.push_back(file.substr(hostDirectory.size()));
    }
  }
  bool processed = false;
  PickedFile packet;
  while (PickOldestFile(run, pattern, kPacketExtensions, 3, packet, stuck)) {
    processed = true;
    const std::string path = JoinPath(form, directory, packet.name);
    bool gone = true;
    switch (TossPacket(run, directory, packet.name)) {
      case kTossOk:
        Progress(run.log, Format("Toss of bundle %s successful, deleting.\n", path.c_str()));
        if (!run.host.remove(path)) {
          LogSystemError(run.log, Format("!Unable to delete '%s'", path.c_str()));
          gone = false;
        }
        ReportAreas(run);
        if (run.totals.maximumReached) return 1;
        break;
      case kTossGrunged:
        Progress(run.log, "\nGrunged bundle, saving as ");
        gone = MoveBadBundle(run, directory, packet.name, "BAD_BNDL");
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
        gone = MoveBadBundle(run, directory, packet.name, "BAD_BNDL");
        break;
      default:
        Progress(run.log, Format("\nBad password for bundle %s, saving as ", path.c_str()));
        gone = MoveBadBundle(run, directory, packet.name, "SEC_BNDL");
        break;
    }
    if (!gone) {
      stuck.push_back(packet.name);
      run.stuckFiles.push_back(run.host.hostPath(path));
    }
  }
  return processed ? 1 : 0;
}

bool MoveBadBundle(RunState& run, std::string_view directory, std::string_view name,
                   std::string_view base) {
  const std::string from = JoinPath(run.log.pathForm, directory, name);
  const std::string stem = JoinPath(run.log.pathForm, directory, base);
  int number = 0;
  std::string target;
  for (; number <= kMaxBadNumber; ++number) {
    target = stem + Format(".%03d", number);
    if (!run.host.exists(target)) break;
  }
  const std::string fileName(name);
  const std::string baseName(base);
  if (number <= kMaxBadNumber && run.host.rename(from, target)) {
    LogMessage(run.log, Format("!Renamed '%s' to '%s.%03d'", fileName.c_str(), baseName.c_str(), number));
    return true;
  }
  if (number > kMaxBadNumber) number = kMaxBadNumber;
  if (run.host.remove(from)) {
    LogMessage(run.log, Format("!Could not rename '%s' to '%s.%03d'. Deleted.", fileName.c_str(),
                           baseName.c_str(), number));
    return true;
  }
  // Neither moved nor deleted: say so rather than claim it is gone.
  LogSystemError(run.log, Format("!Could not rename '%s' to '%s.%03d', nor delete it", fileName.c_str(),
                             baseName.c_str(), number));
  return false;
}

}  // namespace ek
