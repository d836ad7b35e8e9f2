#include "outbound/prepare_bundle.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include "base/arcmail_days.h"
#include "base/format.h"
#include "base/text_edit.h"
#include "log/log.h"
#include "outbound/attach_message.h"
#include "outbound/bundle_name.h"
#include "outbound/outbound_names.h"
#include "run/run_state.h"

namespace ek {

namespace {

constexpr uint16_t kBundleAttachAttributes = 0x0191;  // Private, FileAttached, KillSent, Local
constexpr char kCtrlZ = 0x1A;

// What the bundles of a destination already in the directory say about
// the next one.
struct BundleChoice {
  char sequence = '0';
  bool nextCharacter = false;
  bool newBundle = true;
};

// Walks the destination's bundles of every day: deletes the empty ones (the
// mailer has sent them) and lets the last bundle of today decide.
BundleChoice ScanBundles(RunState& run, const std::string& directory, const std::string& stem) {
  BundleChoice choice;
  bool reuse = false;
  const uint32_t limit = run.cfg.compressedMailMaxBytes;
  for (std::string_view day : kArcmailDays) {
    const bool today = EqualsNoCase(day, run.cfg.arcmailDayLetters);
    const std::string pattern = directory + stem + "." + std::string(day) + "?";
    for (const DirEntry& entry : run.host.list(pattern)) {
      const char last = entry.name.back();
      if (!IsSequenceCharacter(last)) continue;
      if (entry.size == 0) run.host.remove(directory + entry.name);
      if (!today) continue;
      if (entry.size == 0) {
        if (!reuse) choice.nextCharacter = choice.newBundle = true;
      } else if (limit != 0 && entry.size > limit) {
        reuse = false;
        choice.nextCharacter = choice.newBundle = true;
      } else {
        reuse = true;
        choice.nextCharacter = choice.newBundle = false;
      }
      choice.sequence = ToUpper(std::string_view(&last, 1))[0];
    }
  }
  if (choice.nextCharacter) {
    choice.sequence = NextSequenceCharacter(choice.sequence, run.cfg.newArchiveExt);
  }
  return choice;
}

// The scan's choice can be a bundle above the size limit: the sequence
// wrapped round onto it, or the listing showed it before a fuller one. The
// next sequence character whose bundle is missing or within the limit is
// taken instead; when every one is above it, the chosen bundle takes the
// packet all the same and the log says so.
void StepPastFullBundles(RunState& run, const std::string& base, const NetAddress& destination,
                         BundleChoice& choice) {
  const uint32_t limit = run.cfg.compressedMailMaxBytes;
  if (limit == 0) return;
  const int characters = run.cfg.newArchiveExt ? 36 : 10;
  char sequence = choice.sequence;
  for (int i = 0; i < characters; ++i) {
    const int64_t size = run.host.fileSize(base + sequence);
    if (size < 0 || size <= static_cast<int64_t>(limit)) {
      if (sequence != choice.sequence) {
        choice.sequence = sequence;
        choice.newBundle = size < 0;
      }
      return;
    }
    sequence = NextSequenceCharacter(sequence, run.cfg.newArchiveExt);
  }
  LogMessage(run.log, Format("!Warning: Every sequence character of today's bundles for %d:%d/%d is in use; "
                             "adding to '%s%c'",
                             destination.zone, destination.net, destination.node, base.c_str(), choice.sequence));
}

// The destination's flow file: the first one of any flavour, else the one
// of `flavour`.
std::string FlowFilePath(RunState& run, const std::string& directory, const NetAddress& destination,
                         char flavour) {
  const std::vector<DirEntry> existing =
      run.host.list(directory + NodeBaseName(destination.net, destination.node) + ".?LO");
  if (!existing.empty()) return directory + existing.front().name;
  return directory + FlowFileName(destination.net, destination.node, flavour);
}

bool ReadRest(File& file, std::string& text) {
  char buffer[4096];
  for (;;) {
    const long got = file.read(buffer, sizeof buffer);
    if (got < 0) return false;
    if (got == 0) return true;
    text.append(buffer, static_cast<size_t>(got));
  }
}

// Lists the bundle ("#" line with its host path) in the flow file unless it
// is listed already. Ctrl-Z bytes left by editors become line feeds, so the
// new line is not hidden behind an end-of-file mark. False when the flow
// file can be neither opened nor created, or the line not written.
bool ListInFlowFile(RunState& run, const std::string& flowPath, const std::string& bundleHostPath) {
  const std::string line = "#" + bundleHostPath + "\r\n";
  std::unique_ptr<File> flow = run.host.open(flowPath, OpenMode::ReadWrite);
  if (!flow) {
    flow = run.host.open(flowPath, OpenMode::Append);
    if (!flow) return false;
    return flow->writeAll(line) && flow->close();
  }
  std::string text;
  if (!ReadRest(*flow, text)) return false;
  std::string before;
  if (!text.empty()) {
    if (ToLower(text).find(ToLower(bundleHostPath)) != std::string::npos) return true;
    if (text.find(kCtrlZ) != std::string::npos) {
      std::replace(text.begin(), text.end(), kCtrlZ, '\n');
      if (!flow->seek(0) || !flow->writeAll(text)) return false;
    }
    // A last line without its line end would run into the bundle's line.
    if (text.back() != '\n') before = "\n";
  }
  return flow->seek(0, Whence::End) && flow->writeAll(before + line) && flow->close();
}

}  // namespace

bool PrepareBundle(RunState& run, std::string& path, const NetAddress& destination, char flavour,
                   bool attachMessage) {
  const std::string directory = path;
  const std::string stem = BundleStem(run.cfg.mainAddress, destination);
  BundleChoice choice = ScanBundles(run, directory, stem);
  const std::string base = directory + stem + "." + run.cfg.arcmailDayLetters;
  StepPastFullBundles(run, base, destination, choice);
  path = base + choice.sequence;
  const std::string bundleHostPath = run.host.hostPath(path);

  if (attachMessage) {
    // A run that ended between the announcement and the first add left
    // the announcement waiting for this bundle: it is not made again.
    if (choice.newBundle && !HasPendingAttachMessage(run, destination, bundleHostPath, "ARCmail")) {
      CreateAttachMessage(run, destination.zone, destination.net, destination.node, bundleHostPath,
                          kBundleAttachAttributes, flavour, "ARCmail", "TFS\r");
    }
    return true;
  }
  return ListInFlowFile(run, FlowFilePath(run, directory, destination, flavour), bundleHostPath);
}

}  // namespace ek
