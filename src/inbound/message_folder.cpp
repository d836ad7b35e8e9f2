// The pass over a folder of stored messages: the bad-message folders and the
// netmail folder. Echomail addressed to this system is tossed; when packing,
// netmail is routed, point-mapped, checked against the forward lists, handed
// to the netmail packer and marked Sent or deleted.
#include "inbound/message_folder.h"

#include <optional>
#include <set>

#include "base/path_text.h"
#include "base/text_edit.h"
#include "config/routing_tables.h"
#include "inbound/folder_message.h"
#include "log/log.h"
#include "msgbase/message_date.h"
#include "msgbase/message_dir.h"
#include "msgbase/own_addresses.h"
#include "netmail/kludge_line.h"
#include "netmail/point_mapping.h"
#include "outbound/netmail_packer.h"
#include "run/area_records.h"
#include "run/report.h"
#include "run/run_end.h"
#include "run/run_state.h"

namespace ek {

namespace {

constexpr size_t kPackTextLimit = 16384;
constexpr uint16_t kRoutedFlavourBits = kMsgCrash | kMsgHoldForPickup | kMsgBit10;

const char* ModeName(const RunState& run) {
  if (run.opt.runMode == kModeNone) return "Packing";
  if (run.opt.netmailPass && run.opt.pack) return "Tossing and packing";
  return "Tossing";
}

bool IsOurs(const RunState& run, const NetAddress& a) { return IsOurAddress(run.cfg, a.zone, a.net, a.node); }

// The whole text for packing: at most 16384 bytes after the header, up to a
// NUL, without trailing NUL and white-space bytes, then CR LF unless at most
// one character is left.
std::string ReadPackText(File& file) {
  std::string text(kPackTextLimit, '\0');
  long got = file.seek(kMsgHeaderSize) ? file.read(text.data(), text.size()) : -1;
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  text.resize(std::min(text.size(), text.find('\0')));
  while (!text.empty() && (text.back() == '\0' || IsWhite(text.back()))) text.pop_back();
  if (text.size() > 1) text += "\r\n";
  return text;
}

// Bundle attach messages of the outbound: from "ARCmail" to "SysOp".
bool IsBundleAttach(const MsgHeader& header) {
  return (header.attribute & kMsgLocal) && (header.attribute & kMsgFileAttached) &&
         EqualsNoCase(FieldText(header.from), "ARCmail") && EqualsNoCase(FieldText(header.to), "SysOp");
}

// Sending: the packer writes the message into the outbound; a KillSent
// message is deleted, any other one marked Sent (with its new text when it
// changed). A message the packer leaves stays as it is. The write and the
// mark are under one record of the change record, so that a run ending in
// between has the next one take the write back instead of sending the
// message twice; a KillSent message that cannot be deleted is marked Sent.
void Send(FolderPass& pass, FolderMessage& m) {
  RunState& run = pass.run;
  ProgressFormat(run.log, " to %d:%d/%d ", m.destination.zone, m.destination.net, m.destination.node);
  // The writes of the messages tossed before are confirmed first: undoing
  // them must not cut this message off the packet they share.
  ConfirmFolderTosses(run);
  NetmailSource source{m.path};
  if (!PackNetmailMessage(run, m.header, m.text, m.lines.packetFmpt, m.destination, m.origin,
                          m.flavour, m.lines.packetIntl, true, &source)) {
    EndNetmailWrite(run, source);
    return;
  }
  if (m.header.attribute & kMsgKillSent) {
    m.file.reset();
    if (run.host.remove(m.path)) {
      EndNetmailWrite(run, source);
      return;
    }
    LogSystemError(run.log, Format("!Error: Can't delete '%s'; marked Sent", m.path.c_str()));
    m.file = run.host.open(m.path, OpenMode::ReadWrite);
    if (!m.file) {
      // Neither deleted nor marked: the record has the next run take the
      // write back, and the message is sent once by a later run.
      LogSystemError(run.log, Format("!Error: Unable to open msg '%s", m.path.c_str()));
      ExitRun(run, 2);
    }
    m.changed = false;
  }
  m.header.attribute |= kMsgSent;
  RewriteHeader(run, m);
  EndNetmailWrite(run, source);
  if (!m.changed) return;
  std::string body = m.lines.storedIntl + m.lines.stored + m.text;
  body.push_back('\0');
  if (!m.file->writeAll(body) || !m.file->truncate(static_cast<int64_t>(kMsgHeaderSize + body.size()))) {
    DiskFullExit(run);
  }
}

void Pack(FolderPass& pass, FolderMessage& m) {
  RunState& run = pass.run;
  Config& cfg = run.cfg;
  if ((run.opt.runMode & kModeToss) && cfg.netmailNoScan) return;
  if (IsBundleAttach(m.header)) return;
  m.text = ReadPackText(*m.file);
  m.haveText = true;
  m.destination = {cfg.primaryZone, static_cast<int16_t>(m.header.destNet),
                   static_cast<int16_t>(m.header.destNode), 0};
  m.origin = {cfg.primaryZone, static_cast<int16_t>(m.header.origNet),
              static_cast<int16_t>(m.header.origNode), 0};
  const size_t intl = FindKludgeLine(m.text, "\x01INTL");
  if (intl != std::string::npos) {
    ReadIntlLine(m.text, intl, m.destination, m.origin);
    if ((m.header.attribute & kRoutedFlavourBits) == 0) {
      FindGateRoute(run.routing, m.destination, m.flavour);
    }
  }
  if (MapPoints(run, m.header, m.destination, m.origin, m.text, intl, m.lines, m.point)) m.changed = true;

  if (IsOurs(run, m.destination)) {
    if (BeginsWithAreaLine(m.text)) {
      TossFolderEchomail(pass, m);
    } else if (cfg.autoReply) {
      AnswerWhileAway(pass, m);
    }
    return;
  }
  if (m.point == -1 && IsOurs(run, m.origin)) {
    ProgressFormat(run.log, "\nSending: #%04d", m.number);
    // Mail the tosser filed in transit came from another node, even when
    // its header names this node as the origin: it does not become local
    // mail, whose subject the packer reads as a list of files here.
    if (!(m.header.attribute & kMsgInTransit)) m.header.attribute |= kMsgLocal;
    ++run.totals.packSent;
  } else if (!DecideForwarding(pass, m)) {
    return;
  }
  Send(pass, m);
}

// The number a file name gives as a stored message: "%u.Msg" in any letter
// case, 1 to 65535 without leading zeros; nothing for any other name.
std::optional<uint16_t> MessageNumberOfName(std::string_view name) {
  size_t digits = 0;
  uint32_t value = 0;
  while (digits < name.size() && IsDigit(name[digits]) && value <= 0xFFFF) {
    value = value * 10 + static_cast<uint32_t>(name[digits] - '0');
    ++digits;
  }
  if (digits == 0 || name[0] == '0' || value > 0xFFFF || !EqualsNoCase(name.substr(digits), ".MSG")) {
    return std::nullopt;
  }
  return static_cast<uint16_t>(value);
}

// The listed numbers whose file is a stored message of the folder, each
// once. Another name that begins with digits ("00012.MSG", "12 (copy).MSG")
// lends its number to a message file that may not exist or is listed under
// its own name already; a link may lead out of the folder. Both are left as
// they are, with a log line.
std::vector<uint16_t> StoredMessagesOnly(RunState& run, std::string_view folder,
                                         const std::vector<uint16_t>& listed) {
  std::set<uint16_t> plain;
  for (const DirEntry& entry : run.host.list(JoinPath(run.log.pathForm, folder, "*.MSG"), 0)) {
    if (entry.name.empty() || !IsDigit(entry.name[0])) continue;
    std::optional<uint16_t> number = MessageNumberOfName(entry.name);
    const std::string path = JoinPath(run.log.pathForm, folder, entry.name);
    if (entry.attributes & kAttrLink) {
      LogMessage(run.log, Format(":Warning: '%s' is a link, not a message. Skipping.", path.c_str()));
    } else if (!number) {
      LogMessage(run.log, Format(":Warning: '%s' is not named as a message. Skipping.", path.c_str()));
    } else {
      plain.insert(*number);
    }
  }
  std::vector<uint16_t> numbers;
  std::set<uint16_t> taken;
  for (uint16_t number : listed) {
    if (plain.count(number) != 0 && taken.insert(number).second) numbers.push_back(number);
  }
  return numbers;
}

void HandleMessage(FolderPass& pass, uint16_t number) {
  RunState& run = pass.run;
  FolderMessage m;
  m.number = number;
  m.path = MessageFileName(run.log.pathForm, pass.folder, number);
  m.file = run.host.open(m.path, OpenMode::ReadWrite);
  if (!m.file) {
    LogSystemError(run.log, Format("!Error: Unable to open msg '%s", m.path.c_str()));
    ExitRun(run, 2);
  }
  uint8_t bytes[kMsgHeaderSize + kFolderHeadText + 1] = {};
  long got = m.file->read(bytes, kMsgHeaderSize + kFolderHeadText);
  if (got < static_cast<long>(kMsgHeaderSize)) {
    LogMessage(run.log, Format(":Warning: '%s' is too short for a message (%ld bytes). Skipping.",
                               m.path.c_str(), got < 0 ? 0L : got));
    return;
  }
  DecodeMsgHeader(bytes, m.header);
  m.headerBytes.assign(reinterpret_cast<const char*>(bytes), kMsgHeaderSize);
  if (!IsWellFormed(m.header)) {
    LogMessage(run.log, Format("!Grunged header in '%s'. Skipping.", m.path.c_str()));
    return;
  }
  m.head = std::string(reinterpret_cast<const char*>(bytes + kMsgHeaderSize));
  uint16_t& attribute = m.header.attribute;
  if (attribute & kMsgFileAttached) {
    attribute &= static_cast<uint16_t>(~(kMsgFileUpdateReq | kMsgFileRequest));
  } else if (attribute & kMsgFileRequest) {
    attribute &= static_cast<uint16_t>(~kMsgFileUpdateReq);
  }
  if (attribute & kMsgSent) return;
  if (!pass.packing) {
    if (IsOurAddress(run.cfg, run.cfg.primaryZone, static_cast<int16_t>(m.header.destNet),
                     static_cast<int16_t>(m.header.destNode))) {
      TossFolderEchomail(pass, m);
    }
    return;
  }
  Pack(pass, m);
}

}  // namespace

bool BeginsWithAreaLine(std::string_view text) {
  std::string_view head = text.substr(0, kFolderHeadText);
  if (!head.empty() && head[0] == '\x01') head.remove_prefix(1);
  return head.starts_with("AREA:");
}

void RewriteHeader(RunState& run, FolderMessage& m) {
  uint8_t bytes[kMsgHeaderSize];
  EncodeMsgHeader(m.header, bytes);
  if (!m.file->seek(0) || m.file->write(bytes, kMsgHeaderSize) != static_cast<long>(kMsgHeaderSize)) {
    DiskFullExit(run);
  }
}

void ProcessMessageFolder(RunState& run, std::string_view folder) {
  ZonesCompared zones(run.cfg);
  FolderPass pass(run, folder);
  pass.packing = run.opt.netmailPass && run.opt.pack;
  pass.today = CurrentStamp(run.host);
  const std::string shown = ShownPath(run.log.pathForm, folder);
  ProgressFormat(run.log, "\nSearching path '%s'...\n", shown.c_str());
  pass.numbers =
      StoredMessagesOnly(run, folder, ListMessageNumbers(run.host, run.log, folder, kFolderCapacity));
  LogMessage(run.log, Format("  @ %s from '%s'; msgs=%04d", ModeName(run), shown.c_str(),
                             static_cast<int>(pass.numbers.size())));
  // Replies written on the way are appended and handled in this pass too.
  run.outJournal.folderPass = true;
  for (size_t i = 0; i < pass.numbers.size(); ++i) {
    HandleMessage(pass, pass.numbers[i]);
  }
  // The copies of the messages tossed are written and confirmed, and those
  // messages deleted from the folder, before their duplicate keys are saved.
  ConfirmFolderTosses(run);
  run.outJournal.folderPass = false;
  SaveDupeArea(run);
  ReportAreas(run);
}

}  // namespace ek
