// Echomail addressed to this system that lies in a message folder: tossed
// with the rules of the packet tosser, then deleted from the folder. A
// message that cannot be tossed stays.
#include <algorithm>

#include "base/path_text.h"
#include "base/text_edit.h"
#include "dupes/dupe_check.h"
#include "dupes/message_key.h"
#include "echo/activate_area.h"
#include "echo/export_echo.h"
#include "echo/packet_queue.h"
#include "inbound/folder_message.h"
#include "log/log.h"
#include "msgbase/message_date.h"
#include "msgbase/origin_line.h"
#include "msgbase/own_addresses.h"
#include "outbound/outbound_journal.h"
#include "run/run_state.h"
#include "run/store_message.h"

namespace ek {

namespace {

constexpr size_t kTossTextLimit = 17278;
constexpr size_t kMaxFolderTagLength = 127;
// Folder messages tossed between two confirmations at most: the progress
// record holds each one's stored bytes until then.
constexpr size_t kTossesPerConfirmation = 100;

// The text after the header, at most 17278 bytes, up to a NUL.
std::string ReadTossText(File& file) {
  std::string text(kTossTextLimit, '\0');
  long got = file.seek(kMsgHeaderSize) ? file.read(text.data(), text.size()) : -1;
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  text.resize(std::min(text.size(), text.find('\0')));
  return text;
}

void Delete(RunState& run, const std::string& path) {
  if (!run.host.remove(path)) LogSystemError(run.log, Format("!Error: Can't delete '%s'", path.c_str()));
}

// While it lives, the files the run stores are recorded in the outbound
// progress record before they are made.
class StoresRecorded {
 public:
  explicit StoresRecorded(RunState& run) : run_(run) { run_.outJournal.beforeStore = RecordFileBeforeCreate; }
  ~StoresRecorded() { run_.outJournal.beforeStore = nullptr; }
  StoresRecorded(const StoresRecorded&) = delete;
  StoresRecorded& operator=(const StoresRecorded&) = delete;

 private:
  RunState& run_;
};

}  // namespace

void TossFolderEchomail(FolderPass& pass, FolderMessage& m) {
  RunState& run = pass.run;
  const std::string& head = m.haveText ? m.text : m.head;
  if (!BeginsWithAreaLine(head)) return;
  const std::string shown = JoinPath(run.log.pathForm, ShownPath(run.log.pathForm, pass.folder), "");
  ProgressFormat(run.log, "Tossing: %s #%04d: ", shown.c_str(), m.number);

  std::string_view line = std::string_view(head).substr(0, kFolderHeadText);
  line.remove_prefix(line[0] == '\x01' ? 6 : 5);
  while (!line.empty() && IsBlank(line[0])) line.remove_prefix(1);
  const size_t cr = line.find('\r');
  if (cr == std::string_view::npos) {
    Progress(run.log, "Area name not terminated properly, can't toss.\n");
    return;
  }
  const std::string tag(line.substr(0, cr));
  const std::string remembered = tag.substr(0, kMaxFolderTagLength);
  if (!pass.haveLastTag || remembered != pass.lastTag) {
    pass.lastTag = remembered;
    pass.haveLastTag = true;
    pass.lastStatus = ActivateArea(run, tag, -1);
  }
  CurrentArea& current = run.areas.current;
  if (pass.lastStatus != 0 || current.index < 0) {
    ++run.totals.areaNotFound;
    ProgressFormat(run.log, "%s (Unknown area)\n", tag.c_str());
    return;
  }
  if (run.cfg.secure && !IsAreaLink(current.links, 0, static_cast<int16_t>(m.header.origNet),
                                    static_cast<int16_t>(m.header.origNode))) {
    ++run.totals.security;
    ProgressFormat(run.log, "%s (SECURITY) %d:%d/%d not listed.\n", tag.c_str(), run.cfg.primaryZone,
                   static_cast<int16_t>(m.header.origNet), static_cast<int16_t>(m.header.origNode));
    return;
  }
  if (!m.haveText) {
    m.text = ReadTossText(*m.file);
    m.haveText = true;
  }
  const int64_t size = m.file ? m.file->size() : -1;
  m.file.reset();

  // The text to toss starts after the area line.
  std::string body;
  const size_t lineEnd = m.text.find('\r');
  if (lineEnd != std::string::npos) {
    size_t start = lineEnd + 1;
    if (start < m.text.size() && m.text[start] == '\n') ++start;
    body = m.text.substr(start);
  }
  const size_t origin = FindOriginLine(body);
  if (origin == std::string_view::npos) {
    ++run.totals.noOrigin;
    ProgressFormat(run.log, "%s Missing '* Origin:' line, skipping\n", tag.c_str());
    return;
  }

  MsgHeader& header = m.header;
  const DosStamp written = ParseMessageDate(run.host, header.date);
  const DupeKey key = MakeMessageKey(header, written);
  if (run.cfg.opusDate) {
    header.dateWrittenDate = written.date;
    header.dateWrittenTime = written.time;
    const DosStamp now = CurrentStamp(run.host);
    header.dateArrivedDate = now.date;
    header.dateArrivedTime = now.time;
  } else {
    header.dateWrittenDate = 0;
    header.dateWrittenTime = 0;
  }

  AreaEntry& area = run.areas.table[static_cast<size_t>(current.index)];
  if (CheckAndAddDupe(run.dupes, run.opt.runMode == kModeScan, key) == DupeAnswer::Duplicate) {
    ++area.dupes;
    ProgressFormat(run.log, "%s -=> Duplicate message, ", tag.c_str());
    if (run.cfg.noNetDupes) {
      Progress(run.log, "deleting.\n");
      Delete(run, m.path);
    } else {
      Progress(run.log, "skipping.\n");
    }
    return;
  }

  header.attribute &= 0xFE13;
  ++area.tossed;
  // The message's file in its area and its copies to the links are undone
  // when the run ends before they are confirmed; it leaves the folder only
  // then.
  StoresRecorded recorded(run);
  bool stored;
  if (run.opt.runMode == kModeTossScan) {
    std::vector<char> writable(body.begin(), body.end());
    writable.push_back('\0');
    // The export names the message for deletion before its end, when
    // stored.
    run.echo.folderSource = EchoExportState::FolderSource{m.path, size, m.headerBytes};
    stored = ExportEchoMessage(run, writable.data(), origin, tag, header);
    // (Unless the export ended before it could.)
    stored = stored && run.echo.folderSource;
    run.echo.folderSource.reset();
  } else {
    ProgressFormat(run.log, "%s -=> ", tag.c_str());
    stored = StoreMessage(run, header, body, "", current.directory, area.nextMessage);
    Progress(run.log, "\n");
  }
  // A message that found no place in its area stays in the folder.
  if (stored) DeleteWhenConfirmed(run, m.path, size, m.headerBytes);
  if (run.outJournal.toDelete.size() >= kTossesPerConfirmation) ConfirmFolderTosses(run);
}

void ConfirmFolderTosses(RunState& run) {
  if (!run.exportStore.empty()) FlushPacketQueue(run);
  ConfirmOutboundWrites(run);
}

}  // namespace ek
