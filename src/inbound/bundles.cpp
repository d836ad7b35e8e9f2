#include "inbound/bundles.h"

#include <string>
#include <vector>

#include "run/run_end.h"
#include "log/log.h"
#include "run/run_state.h"
#include "base/arcmail_days.h"
#include "exec/program_arguments.h"
#include "exec/run_command.h"
#include "exec/shell_quote.h"
#include "inbound/arc_method.h"
#include "inbound/archive_type.h"
#include "inbound/bundle_sender.h"
#include "inbound/packet_directory.h"
#include "inbound/private_unpack.h"

namespace ek {

namespace {

// ARCmail extensions begin with a weekday abbreviation.
const std::vector<std::string_view> kArcmailExtensions(kArcmailDays.begin(), kArcmailDays.end());
constexpr size_t kArcmailCompared = 2;

// The unpacker's argument vector holds at most this many elements, the
// program included.
constexpr size_t kMaxUnpackArguments = 20;

constexpr uint16_t kUnpackParagraphs = 0xFFFF;

std::string ReplaceAll(std::string_view text, std::string_view what, std::string_view with) {
  std::string out;
  size_t from = 0;
  for (size_t at; (at = text.find(what, from)) != std::string_view::npos; from = at + what.size()) {
    out.append(text, from, at - from);
    out.append(with);
  }
  out.append(text, from);
  return out;
}

// swap 0: the program (along PATH) with the blank-separated words of the
// command line; the archive path is one argument, whatever it holds.
int SpawnUnpacker(RunState& run, const UnpackCommand& entry, const std::string& archive) {
  std::vector<std::string> argv{ProgramArgument(run.host, entry.name)};
  for (const std::string& word : CommandWords(entry.command, kMaxUnpackArguments - 1)) {
    argv.push_back(ReplaceAll(word, "%s", archive));
  }
  return run.host.spawn(argv).code;
}

// swap non-zero: through the command runner; the archive path is quoted for
// the shell so that no name can change the command.
int RunUnpacker(RunState& run, const UnpackCommand& entry, const std::string& archive) {
  std::string tail = ReplaceAll(entry.command, "%s", QuoteForShell(archive));
  return RunCommand(run.host, run.runner, entry.name, tail, run.cfg.swap, kUnpackParagraphs);
}

// The unpack entry for an archive, or nullptr after logging why there is none.
const UnpackCommand* ChooseUnpacker(RunState& run, File& file, std::string_view head, int type,
                                    std::string_view path) {
  const std::vector<UnpackCommand>& entries = run.cfg.unpack[type];
  if (type == kArcArc) {
    int method = HighestArcMethod(file, head);
    for (const UnpackCommand& entry : entries) {
      if (entry.level >= method) {
        Progress(run.log, Format("  (ARC) Compression: %d; using '%s'...\n", method, entry.name.c_str()));
        return &entry;
      }
    }
    Progress(run.log, "\n");
    LogMessage(run.log, Format("!Unknown packing method in archive '%.*s'", static_cast<int>(path.size()),
                           path.data()));
    return nullptr;
  }
  std::string typeName(ArchiveTypeName(type));
  if (entries.empty()) {
    Progress(run.log, "\n");
    LogMessage(run.log, Format("!No command to unpack %s archive '%.*s'", typeName.c_str(),
                           static_cast<int>(path.size()), path.data()));
    return nullptr;
  }
  Progress(run.log, Format("  (%s); using '%s'...\n", typeName.c_str(), entries.front().name.c_str()));
  return &entries.front();
}

// Deletes a bundle; false (logged) when it stays.
bool DeleteBundle(RunState& run, const std::string& path) {
  if (run.host.remove(path)) return true;
  LogSystemError(run.log, Format("!Unable to delete '%s'", path.c_str()));
  return false;
}

}  // namespace

int UnpackArchive(RunState& run, std::string_view path, std::string_view into) {
  Progress(run.log, "Determining packing method...");
  std::unique_ptr<File> file = run.host.open(path, OpenMode::ReadPlain);
  if (!file) return -2;
  std::string head(kArchiveHeadSize, '\0');
  long got = file->read(head.data(), head.size());
  if (got < static_cast<long>(kArchiveHeadSize)) return -2;

  int type = RecogniseArchive(head);
  if (type < 0) {
    Progress(run.log, "\n");
    LogMessage(run.log, Format("!File '%.*s' is an unknown archive type", static_cast<int>(path.size()),
                           path.data()));
    return -2;
  }
  const UnpackCommand* entry = ChooseUnpacker(run, *file, head, type, path);
  if (!entry) return -1;
  file.reset();

  std::string archive = run.host.hostPath(path);
  // The unpacker extracts into its current directory.
  const std::string current = run.host.currentDirectory();
  if (!into.empty() && !run.host.changeDirectory(into)) {
    LogSystemError(run.log, Format("!Unable to change to '%.*s'", static_cast<int>(into.size()), into.data()));
    return -2;
  }
  int result = run.cfg.swap == 0 ? SpawnUnpacker(run, *entry, archive)
                                 : RunUnpacker(run, *entry, archive);
  if (!into.empty()) run.host.changeDirectory(current);
  if (result != 0) Progress(run.log, Format("ret = %d (0x%x)\n", result, static_cast<unsigned>(result)));
  return result;
}

namespace {

// What becomes of a bundle once its unpacker has ended: its packets are
// moved into the current directory and, in a run that tosses, tossed from
// there; then the bundle is deleted or kept as BAD_ARC, and its private
// directory goes. `here`: the bundle is still in the inbound (an unpack an
// earlier run left may have seen it deleted already).
void FinishBundle(RunState& run, const PrivateUnpack& unpack, bool here) {
  const bool tossJob = (run.opt.runMode & kModeToss) != 0;
  const bool killBefore = run.cfg.killCompressedBefore || run.opt.unpack != 0;
  const std::string& path = unpack.bundle;
  const size_t cut = path.find_last_of("\\/");
  const std::string directory = cut == std::string::npos ? "" : path.substr(0, cut);
  const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);

  MovePacketsOut(run, unpack);
  bool deleteTried = false;
  if (unpack.result == 0 && killBefore && here) {
    Progress(run.log, Format("Unarc of '%s' successful, deleting.\n", path.c_str()));
    DeleteBundle(run, path);
    deleteTried = true;
    if (!tossJob) ++run.opt.unpack;
  }

  if (!tossJob) {
    if (unpack.result != 0 && here) MoveBadBundle(run, directory, name, "BAD_ARC");
  } else if (TossPacketDirectory(run, ".") || unpack.packets > 0) {
    if (unpack.result == 0) {
      Progress(run.log, Format("Unpack of '%s' complete.\n", path.c_str()));
      if (!deleteTried && here) DeleteBundle(run, path);
    } else if (here) {
      // The packets that came out are tossed; the bundle is kept for
      // whatever did not come out.
      MoveBadBundle(run, directory, name, "BAD_ARC");
    }
  } else {
    LogMessage(run.log, Format("!No files in archive '%s'", path.c_str()));
    if (!deleteTried && here) MoveBadBundle(run, directory, name, "BAD_ARC");
  }
  RemovePrivateUnpack(run, unpack);
  if (tossJob && run.totals.maximumReached) ExitRun(run, 5);

  // A bundle that could be neither deleted nor moved stays for the next
  // run; it is not taken again in this one.
  if (here && run.host.exists(path)) PassOver(run, directory, name);
}

// Whether the bundle an unpack names is still the file that was unpacked.
bool BundleStillThere(RunState& run, const PrivateUnpack& unpack) {
  DosStamp stamp;
  return run.host.fileSize(unpack.bundle) == static_cast<int64_t>(unpack.size) &&
         run.host.fileStamp(unpack.bundle, stamp) && stamp.date == unpack.stamp.date &&
         stamp.time == unpack.stamp.time;
}

}  // namespace

void UnpackBundles(RunState& run) {
  if (run.opt.noBundles) return;
  // Unpacks an earlier run could not finish come first: their packets are
  // tossed, not unpacked again.
  for (const PrivateUnpack& unpack : LeftOverUnpacks(run)) FinishBundle(run, unpack, BundleStillThere(run, unpack));

  for (const InboundDir& inbound : run.cfg.inbound) {
    if (inbound.options & (kInNoToss | kInNoArcmail)) continue;
    const std::string pattern = JoinPath(run.log.pathForm, inbound.directory, "*.*");
    PickedFile bundle;
    for (;;) {
      CheckBreak(run);
      std::vector<std::string> stuck = PassedOverIn(run, inbound.directory);
      if (!PickOldestFile(run, pattern, kArcmailExtensions, kArcmailCompared, bundle, stuck)) break;
      const std::string path = JoinPath(run.log.pathForm, inbound.directory, bundle.name);

      NetAddress sender = BundleSender(run.cfg.mainAddress, bundle.name);
      std::string line = Format("& Unpacking '%s' from %d/%d; %lub", path.c_str(), sender.net,
                                sender.node, static_cast<unsigned long>(bundle.size));
      LogMessage(run.log, line);
      Progress(run.log, Format("\n%s...\n", line.c_str() + 2));

      PrivateUnpack unpack;
      unpack.bundle = path;
      unpack.size = bundle.size;
      run.host.fileStamp(path, unpack.stamp);
      if (!MakePrivateUnpack(run, unpack)) {
        PassOver(run, inbound.directory, bundle.name);
        continue;
      }
      unpack.result = UnpackArchive(run, path, UnpackOutDirectory(run, unpack));
      // A break while the unpacker ran ends it: the bundle stays as it is
      // (and its directory goes in the next run).
      CheckBreak(run);
      if (unpack.result != 0) {
        Progress(run.log, "\n");
        LogMessage(run.log, Format("!Error while unarcing archive file '%s'. Retcode %d", path.c_str(),
                                   unpack.result));
      }
      if (!RecordUnpackEnd(run, unpack)) {
        RemovePrivateUnpack(run, unpack);
        DiskFullExit(run);
      }
      FinishBundle(run, unpack, true);
    }
  }
}

}  // namespace ek
