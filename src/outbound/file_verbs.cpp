/*
 * Carries out attach, update and get for the nodes a command lists, one node at a time. With
 * kRouteMsg set, a node gets a message through CreateAttachMessage and its outbound files are left
 * alone. Otherwise a busy node is passed over, and lines are appended to its flow file (attach) or
 * request file (update, get) in one write. A failed open or write is logged and the loop goes on
 * with the next node.
 */
#include "outbound/file_verbs.h"

#include <set>
#include <string>
#include <vector>

#include "base/civil_time.h"
#include "base/format.h"
#include "base/text_edit.h"
#include "log/log.h"
#include "outbound/attach_message.h"
#include "outbound/busy_nodes.h"
#include "outbound/flavour.h"
#include "outbound/new_packet.h"
#include "outbound/outbound_file.h"
#include "outbound/outbound_names.h"
#include "run/run_state.h"

namespace ek {

namespace {

constexpr uint16_t kAttachAttributes = 0x0191;   // Private, FileAttached, KillSent, Local
constexpr uint16_t kUpdateAttributes = 0x8181;   // Private, KillSent, Local, FileUpdateReq
constexpr uint16_t kRequestAttributes = 0x0981;  // Private, KillSent, Local, FileRequest

// "a.zip+b.zip" gives two words. Empty words are kept, so "a++b" gives three and an empty text
// gives one empty word; the result is never empty.
std::vector<std::string> SplitAtPlus(const std::string& text) {
  std::vector<std::string> words;
  size_t start = 0;
  for (;;) {
    size_t plus = text.find('+', start);
    words.push_back(text.substr(start, plus == std::string::npos ? std::string::npos : plus - start));
    if (plus == std::string::npos) return words;
    start = plus + 1;
  }
}

// The result serves as length and as offset: substr(0, n) is the prefix, empty when there is none,
// and substr(n) the bare file specification.
size_t PrefixLength(const std::string& word) {
  return (!word.empty() && (word[0] == '#' || word[0] == '^')) ? 1 : 0;
}

// Where the directory part of a file specification ends.
size_t NameStart(std::string_view spec) {
  // The drive colon counts as a separator too: "C:a.zip" gives 2, "C:\out\a.zip" gives 7 and a
  // bare name 0.
  size_t slash = spec.find_last_of("\\/:");
  return slash == std::string_view::npos ? 0 : slash + 1;
}

// The message form of the file text: the words separated by blanks, each
// file as the host names it, prefix kept.
std::string MessageSubject(Host& host, const std::string& fileText) {
  std::string subject;
  for (const std::string& word : SplitAtPlus(fileText)) {
    if (!subject.empty()) subject += ' ';
    size_t prefix = PrefixLength(word);
    subject += word.substr(0, prefix);
    subject += host.hostPath(word.substr(prefix));
  }
  return subject;
}

// Whether a flow file for the node can be had; false after the log line.
bool TouchFlowFile(RunState& run, const NodePattern& node, char flavour, std::string& flow,
                   std::unique_ptr<File>* keep) {
  std::string directory = OutboundDirectory(run.cfg, node.zone, node.net, node.node);
  flow = JoinPath(run.log.pathForm, directory, FlowFileName(node.net, node.node, flavour));
  std::unique_ptr<File> file = OpenOutboundFile(run.host, directory, flow, OpenMode::Append);
  if (!file) {
    LogSystemError(run.log, "!Error: Open failed");
    return false;
  }
  // A caller that passes `keep` takes over the open file and must close it; without it the file
  // only has to exist, so it is closed at once.
  if (keep != nullptr) {
    *keep = std::move(file);
  } else {
    file->close();
  }
  return true;
}

// The latest modification time of the local files matching `spec`; 0 when
// none matches or one cannot be examined.
uint32_t NewestTime(Host& host, const std::string& spec) {
  std::vector<DirEntry> files = host.list(spec);
  int64_t newest = 0;
  for (const DirEntry& f : files) {
    // The listing gives bare names, so the directory part of `spec` goes in front again.
    std::string path = spec.substr(0, NameStart(spec)) + f.name;
    DosStamp stamp;
    if (!host.fileStamp(path, stamp)) return 0;
    LocalTime t = UnpackDosStamp(stamp);
    newest = std::max(newest, SecondsSince1970(t.year, t.month, t.day, t.hour, t.minute, t.second));
  }
  return static_cast<uint32_t>(newest);
}

// Taken by value because ReplaceChar changes its argument in place, and the command's own text is
// needed unchanged for the next node.
std::string WithBlanks(std::string text) { return ReplaceChar(text, '+', ' '); }

}  // namespace

void RunAttach(RunState& run, const RouteCommand& command) {
  Host& host = run.host;
  std::string flavourName(FlavourName(command.flavour));
  for (const NodePattern& node : command.patterns) {
    if ((command.options & kRouteMsg) != 0) {
      CreateAttachMessage(run, node.zone, node.net, node.node, MessageSubject(host, command.fileText),
                          kAttachAttributes, command.flavour, run.opt.versionText, std::nullopt);
      Progress(run.log, Format("ATTACH: (using Attach Msg) %s '%s' to %d:%d/%d\n", flavourName.c_str(),
                               WithBlanks(command.fileText).c_str(), node.zone, node.net, node.node));
      continue;
    }
    if (IsNodeBusy(run, node.zone, node.net, node.node)) continue;
    std::string flow;
    std::unique_ptr<File> file;
    // This makes a missing flow file before any word is looked up, so the node has one even when
    // nothing matches.
    if (!TouchFlowFile(run, node, command.flavour, flow, &file)) continue;
    std::string lines;
    std::set<std::string> held = HeldFlowLines(host, flow);
    for (const std::string& word : SplitAtPlus(command.fileText)) {
      size_t prefix = PrefixLength(word);
      std::string spec = word.substr(prefix);
      std::vector<DirEntry> files = host.list(spec);
      if (files.empty()) continue;
      std::string shown = spec;
      // The prefix goes back in after the capitalising, which works on the bare path. Only the
      // progress text changes; the flow line below is built from `spec`.
      CapitalisePath(shown).insert(0, word, 0, prefix);
      Progress(run.log, Format("ATTACH: %s '%s' to %d:%d/%d\n", flavourName.c_str(), shown.c_str(), node.zone,
                               node.net, node.node));
      std::string directory = spec.substr(0, NameStart(spec));
      for (const DirEntry& f : files) {
        // The mailer opens the line as it stands: the file's real path.
        const std::string line = word.substr(0, prefix) + host.hostPath(directory + f.name);
        // insert reports false for a key already there. New keys join the set too, so
        // "a.zip+*.zip" lists a.zip once.
        if (held.insert(FlowLineKey(line)).second) lines += line + "\n";
      }
    }
    // The break is put in only when there are lines to add, so a flow file that gains nothing
    // stays as it was.
    if (!lines.empty()) lines.insert(0, LineBreakToAppend(host, flow));
    bool written = file->writeAll(lines);
    // close() stands first so that it runs after a failed write as well; trouble in either gives
    // one log line.
    if (!file->close() || !written) LogSystemError(run.log, Format("!Error: Can't write '%s'", flow.c_str()));
  }
}

void RunUpdate(RunState& run, const RouteCommand& command) {
  Host& host = run.host;
  std::string flavourName(FlavourName(command.flavour));
  // The whole file text is one specification here; it is not split at '+'.
  const std::string& spec = command.fileText;
  std::optional<uint32_t> newest;  // the same for every node
  for (const NodePattern& node : command.patterns) {
    if ((command.options & kRouteMsg) != 0) {
      CreateAttachMessage(run, node.zone, node.net, node.node, WithBlanks(spec), kUpdateAttributes,
                          command.flavour, run.opt.versionText, std::nullopt);
      Progress(run.log, Format("UPDATE (using Attach Msg) %s '%s' to %d:%d/%d\n", flavourName.c_str(),
                               WithBlanks(spec).c_str(), node.zone, node.net, node.node));
      continue;
    }
    if (IsNodeBusy(run, node.zone, node.net, node.node)) continue;
    std::string flow;
    if (!TouchFlowFile(run, node, command.flavour, flow, nullptr)) continue;
    // Swaps the three-letter extension, so a .FLO or .CLO path becomes the .REQ path in the same
    // directory, whatever the flavour.
    std::string request = flow.substr(0, flow.size() - 3) + "REQ";
    Progress(run.log, Format("UPDATE: %s '%s' to %d:%d/%d\n", flavourName.c_str(), spec.c_str(), node.zone,
                             node.net, node.node));
    // Looked up only when a node first gets this far. A result of 0 counts as a value, so the
    // files are not listed again.
    if (!newest) newest = NewestTime(host, spec);
    // A plain open will do because TouchFlowFile has just opened a file in this directory.
    std::unique_ptr<File> file = host.open(request, OpenMode::Append);
    if (!file) {
      LogSystemError(run.log, "!Error: Open failed");
      continue;
    }
    // The name goes in without its directory: "C:\files\a.zip" with time 1000000000 gives "a.zip
    // +1000000000".
    std::string line = LineBreakToAppend(host, request) +
                       Format("%s +%lu\n", spec.substr(NameStart(spec)).c_str(), static_cast<unsigned long>(*newest));
    bool written = file->writeAll(line);
    if (!file->close() || !written) LogSystemError(run.log, Format("!Error: Can't write '%s'", request.c_str()));
  }
}

void RunGet(RunState& run, const RouteCommand& command) {
  Host& host = run.host;
  std::string flavourName(FlavourName(command.flavour));
  for (const NodePattern& node : command.patterns) {
    if ((command.options & kRouteMsg) != 0) {
      CreateAttachMessage(run, node.zone, node.net, node.node, WithBlanks(command.fileText), kRequestAttributes,
                          command.flavour, run.opt.versionText, std::nullopt);
      Progress(run.log, Format("GET: (using Attach Msg) %s '%s' from %d:%d/%d\n", flavourName.c_str(),
                               WithBlanks(command.fileText).c_str(), node.zone, node.net, node.node));
      continue;
    }
    std::string directory = OutboundDirectory(run.cfg, node.zone, node.net, node.node);
    std::string request = JoinPath(run.log.pathForm, directory, RequestFileName(node.net, node.node));
    if (IsNodeBusy(run, node.zone, node.net, node.node)) continue;
    // The packet is only made and closed; when none comes back the request is still written.
    if (std::unique_ptr<File> packet = CreateEmptyPacket(run, node.zone, node.net, node.node, command.flavour)) {
      packet->close();
    }
    Progress(run.log, Format("GET: %s '%s' from %d:%d/%d\n", flavourName.c_str(), command.fileText.c_str(),
                             node.zone, node.net, node.node));
    std::unique_ptr<File> file = OpenOutboundFile(host, directory, request, OpenMode::Append);
    if (!file) {
      LogSystemError(run.log, "!Unable to open or create .REQ file");
      continue;
    }
    std::string lines = command.fileText;
    // One request per line: "a.zip+b.zip" becomes two lines, the last one ended by the line feed
    // added next.
    ReplaceChar(lines, '+', '\n');
    lines += '\n';
    lines.insert(0, LineBreakToAppend(host, request));
    bool written = file->writeAll(lines);
    if (!file->close() || !written) LogSystemError(run.log, Format("!Error: Can't write '%s'", request.c_str()));
  }
}

}  // namespace ek
