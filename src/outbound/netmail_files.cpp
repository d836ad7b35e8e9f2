/*
 * Turns the subject of a local netmail that attaches, requests or asks for newer files into lines
 * for the destination's mailer, and rewrites the header to match. HandleNetmailFiles picks one
 * kind from the attribute bits, opens the control file through ControlFile, and takes the subject
 * word by word. An attach writes the paths of the matching files to the flow file; the other kinds
 * touch the flow file and write bare names to the request file. The subject and attributes are
 * settled after the last word.
 */
#include "outbound/netmail_files.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "base/civil_time.h"
#include "base/path_parts.h"
#include "base/text_edit.h"
#include "log/log.h"
#include "outbound/node_places.h"
#include "outbound/outbound_file.h"
#include "outbound/outbound_names.h"
#include "run/run_end.h"
#include "run/run_state.h"

namespace ek {

namespace {

// Limit for the rebuilt subject. A subject of 60 characters takes a name of 9 and is 70 long with
// the blank behind it; a name of 10 is left out, though its file is still attached.
constexpr size_t kSubjectRoom = 70;

enum class Kind { kAttach, kUpdate, kRequest };

// One subject word taken apart: "#C:\out\a.zip" has the prefix '#' and the spec "C:\out\a.zip".
// The spec is what gets listed; the parts rebuild a path around a name found.
struct FileWord {
  char prefix = 0;      // '#', '^' or none
  std::string spec;     // the file specification after the prefix
  PathParts parts;
};

// Runs of blanks and commas make no empty words: "a.zip, b.zip" gives two. The caller relies on
// this when it looks at text[0].
std::vector<std::string> SubjectWords(std::string_view subject) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < subject.size()) {
    size_t end = subject.find_first_of(" ,", at);
    if (end == std::string_view::npos) end = subject.size();
    if (end > at) words.emplace_back(subject.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

// Without the cast, a signed char from 0x80 up would be negative and count as a control character.
bool HasControlCharacter(std::string_view word) {
  return std::any_of(word.begin(), word.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// The local files matching a specification: the host path of each, as spelt
// on disk.
std::vector<DirEntry> Matches(RunState& run, const FileWord& word) {
  // A word that names only a directory, such as "C:\out\", matches nothing.
  if (word.parts.name.empty() && word.parts.extension.empty()) return {};
  return run.host.list(word.spec);
}

std::string HostPathOf(RunState& run, const FileWord& word, const DirEntry& entry) {
  return run.host.hostPath(word.parts.drive + word.parts.directory + entry.name);
}

void Show(RunState& run, bool show, std::string_view text) {
  if (show) Progress(run.log, text);
}

// Newest modification time of the matching files in seconds since 1970 of
// their local date and time; 0 when none matches.
unsigned long NewestTime(RunState& run, const FileWord& word) {
  unsigned long newest = 0;
  for (const DirEntry& entry : Matches(run, word)) {
    Progress(run.log, "\n");
    LocalTime t = UnpackDosStamp(entry.stamp);
    int64_t seconds = SecondsSince1970(t.year, t.month, t.day, t.hour, t.minute, t.second);
    // Checked before the cast, since a negative time would turn into a huge unsigned one and win.
    if (seconds > 0) newest = std::max(newest, static_cast<unsigned long>(seconds));
  }
  return newest;
}

// A flow or request file being appended to. open() must have returned true before write() or
// close() is called, as both use `file_` unchecked. A failed write or close ends in DiskFullExit.
class ControlFile {
 public:
  ControlFile(RunState& run, std::string path) : run_(run), path_(std::move(path)) {}

  // A node's first control file in another zone makes its outbound
  // directory (one level), as its first packet does.
  bool open(const NetAddress& node) {
    // The old state is read before the append open, which makes a missing file; asked later, the
    // file would seem to have existed.
    existed_ = run_.host.exists(path_);
    flow_ = path_.size() >= 2 && ToUpper(std::string_view(path_).substr(path_.size() - 2)) == "LO";
    if (flow_) held_ = HeldFlowLines(run_.host, path_);
    lineBreak_ = LineBreakToAppend(run_.host, path_);
    file_ = run_.host.open(path_, OpenMode::Append);
    if (!file_) {
      run_.host.makeDirectory(OutboundDirectory(run_.cfg, node.zone, node.net, node.node));
      file_ = run_.host.open(path_, OpenMode::Append);
    }
    if (!file_) LogSystemError(run_.log, Format("!Error: Can't open '%s'", path_.c_str()));
    return file_ != nullptr;
  }
  // A line a flow file holds already is not added again. The first line
  // goes on a line of its own; each goes in one write.
  void write(std::string_view line) {
    // Request files skip this test, so a repeated request is written again.
    if (flow_ && !held_.insert(FlowLineKey(line)).second) return;
    if (!file_->writeAll(lineBreak_ + std::string(line))) DiskFullExit(run_);
    lineBreak_.clear();
  }
  // Closes the file; a flow file this call made and left empty is removed.
  void close(bool removeIfEmptyAndNew) {
    if (!file_->close()) DiskFullExit(run_);
    // The file object is let go before the size is asked and the file perhaps removed.
    file_.reset();
    if (removeIfEmptyAndNew && !existed_ && run_.host.fileSize(path_) == 0) run_.host.remove(path_);
  }

 private:
  RunState& run_;
  std::string path_;
  std::unique_ptr<File> file_;
  bool existed_ = false;
  bool flow_ = false;  // a flow file, not a request file
  std::set<std::string> held_;
  std::string lineBreak_;  // written before the first line
};

}  // namespace

NetmailFiles HandleNetmailFiles(RunState& run, MsgHeader& header, const NetAddress& destination,
                                char flavour, bool show, NetmailSource* source) {
  const uint16_t attribute = header.attribute;
  if (!(attribute & kMsgLocal)) return NetmailFiles::kNone;
  Kind kind;
  // The order decides when several bits are set: attach goes before update, update before request.
  if (attribute & kMsgFileAttached) {
    kind = Kind::kAttach;
  } else if (attribute & kMsgFileUpdateReq) {
    kind = Kind::kUpdate;
  } else if (attribute & kMsgFileRequest) {
    kind = Kind::kRequest;
  } else {
    return NetmailFiles::kNone;
  }
  show = show && run.log.verbose;

  const std::string flowPath =
      OutboundFilePath(run.cfg, run.log.pathForm, destination, FlowFileName(destination.net, destination.node, flavour));
  std::string controlPath = flowPath;
  if (kind != Kind::kAttach) {
    // An empty flow file makes the mailer call.
    ControlFile flow(run, flowPath);
    // Closed with false so that the flow file stays even when it is new and empty. If it cannot be
    // opened, the request file is still tried.
    if (flow.open(destination)) flow.close(false);
    controlPath = OutboundFilePath(run.cfg, run.log.pathForm, destination, RequestFileName(destination.net, destination.node));
  }
  ControlFile control(run, controlPath);
  if (!control.open(destination)) return NetmailFiles::kNone;
  // The length is recorded after open() has made a missing file and before the first line goes in.
  // When recording fails, the header is still unchanged.
  if (kind != Kind::kAttach && source != nullptr &&
      !RecordNetmailWrite(run, *source, controlPath, run.host.fileSize(controlPath))) {
    control.close(false);
    return NetmailFiles::kLeft;
  }

  // The copy has to come before the field is cleared: the words are read from it, and it may have
  // to be put back at the end.
  const std::string work(FieldText(header.subject));
  header.subject.fill('\0');
  std::string subject;
  Show(run, show, kind == Kind::kAttach ? "/FILE)" : kind == Kind::kUpdate ? "/UPDATE)" : "/REQUEST)");

  std::string password;
  bool attached = false;
  for (const std::string& text : SubjectWords(work)) {
    // A password holds for the next file word only: "!abc a.zip b.zip" requests "a.zip !abc" and
    // then "b.zip". A lone "!" is taken as a file word.
    if (text.size() > 1 && text[0] == '!') {
      password = text.substr(1);
      continue;
    }
    FileWord word;
    word.spec = text;
    if (text[0] == '#' || text[0] == '^') {
      word.prefix = text[0];
      word.spec = text.substr(1);
    }
    word.parts = SplitPath(word.spec);
    const std::string pass = password.empty() ? "" : " !" + password;
    // Cleared before the checks below, so a word that is then skipped uses up its password too.
    password.clear();
    if (HasControlCharacter(text)) {
      LogMessage(run.log, ":Can't use file name with control characters");
      continue;
    }
    if (kind == Kind::kAttach) {
      if (NamesParentDirectory(word.spec)) {
        LogMessage(run.log, Format(":Won't send '%s': it names a parent directory", text.c_str()));
        continue;
      }
      std::vector<DirEntry> found = Matches(run, word);
      if (found.empty()) {
        LogMessage(run.log, Format(":Can't find file '%s'", text.c_str()));
        if (show) ProgressFormat(run.log, "Can't find '%s'", text.c_str());
        continue;
      }
      for (const DirEntry& entry : found) {
        std::string path = HostPathOf(run, word, entry);
        // Checked for each file found, on the same host path that goes into the flow line.
        if (!IsInsideNode(run, path)) {
          LogMessage(run.log, Format(":Won't send '%s': it lies outside the node's directories", path.c_str()));
          continue;
        }
        Progress(run.log, "\n");
        std::string line = word.prefix ? std::string(1, word.prefix) + path : path;
        control.write(line + "\n");
        Progress(run.log, line);
        attached = true;
        if (subject.size() + entry.name.size() < kSubjectRoom) subject += ToLower(entry.name) + " ";
      }
    } else {
      const std::string name = word.parts.name + word.parts.extension;
      std::string line = name + pass;
      // The time follows the password: "a.zip !abc +1000000000". With no matching local file it is
      // +0.
      if (kind == Kind::kUpdate) line += Format(" +%lu", NewestTime(run, word));
      if (show) Progress(run.log, text);
      control.write(line + "\r\n");
    }
  }

  if (kind != Kind::kAttach) {
    control.close(false);
    header.attribute |= kMsgKillSent;
    SetField(header.subject, work);
    return NetmailFiles::kRequested;
  }
  // With files attached the subject lists the names that had room, less the last blank. With none,
  // the old subject comes back and the attach bit goes, leaving a plain message.
  if (attached) {
    if (!subject.empty()) subject.pop_back();
    SetField(header.subject, subject);
  } else {
    SetField(header.subject, work);
    header.attribute &= static_cast<uint16_t>(~kMsgFileAttached);
  }
  // A flow file made here for an attach that found nothing is removed again, as an empty one would
  // make the mailer call.
  control.close(true);
  return NetmailFiles::kAttached;
}

}  // namespace ek
