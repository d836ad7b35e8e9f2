// The automatic reply to netmail for this system while the sysop is away
// (do_not_disturb days and reply file): the first packing pass stamps the
// message's arrival; once it waited longer than the days, the sender gets
// one reply, which is packed later in the same pass.
#include "base/text_edit.h"
#include "inbound/folder_message.h"
#include "log/log.h"
#include "msgbase/message_date.h"
#include "msgbase/stored_message.h"
#include "netmail/kludge_line.h"
#include "run/run_end.h"
#include "run/run_state.h"

namespace ek {

namespace {

constexpr int64_t kMaxReplyFile = 4096;
constexpr uint16_t kReplied = 0xFFFF;

// The reply text, read once per run: the whole file (at most 4096 bytes)
// without its last byte, up to a Ctrl-Z.
const std::string* ReplyText(RunState& run) {
  if (run.autoReplyText) return &*run.autoReplyText;
  std::unique_ptr<File> file = run.host.open(run.cfg.doNotDisturbFile, OpenMode::Read);
  if (!file) return nullptr;
  const int64_t size = file->size();
  if (size < 0 || size > kMaxReplyFile) return nullptr;
  std::string text(static_cast<size_t>(size), '\0');
  if (size > 0 && file->read(text.data(), text.size()) != static_cast<long>(size)) return nullptr;
  if (!text.empty()) text.pop_back();
  text.resize(std::min(text.size(), text.find('\x1a')));
  text.resize(std::min(text.size(), text.find('\0')));
  run.autoReplyText = std::move(text);
  return &*run.autoReplyText;
}

// The reply's header: back to the sender, from the sysop, dated now.
MsgHeader ReplyHeader(RunState& run, const FolderMessage& m) {
  MsgHeader reply = m.header;
  reply.to = m.header.from;
  SetField(reply.from, run.cfg.sysop);
  FormatCurrentDate(run.host, reply.date);
  const DosStamp written = ParseMessageDate(run.host, reply.date);
  reply.dateWrittenDate = written.date;
  reply.dateWrittenTime = written.time;
  reply.destNode = static_cast<uint16_t>(m.origin.node);
  reply.destNet = static_cast<uint16_t>(m.origin.net);
  reply.origNode = static_cast<uint16_t>(run.cfg.mainAddress.node);
  reply.origNet = static_cast<uint16_t>(run.cfg.mainAddress.net);
  const DosStamp now = CurrentStamp(run.host);
  reply.dateArrivedDate = now.date;
  reply.dateArrivedTime = now.time;
  reply.nextReply = reply.replyTo = reply.cost = reply.timesRead = 0;
  reply.attribute |= kMsgPrivate | kMsgKillSent | kMsgLocal;
  // The sender's subject is kept, but never as a list of our files to send
  // or to ask for.
  reply.attribute &= static_cast<uint16_t>(~(kMsgFileAttached | kMsgFileRequest | kMsgFileUpdateReq));
  return reply;
}

// INTL for a sender outside the primary zone, TOPT for a sender's point.
std::string ReplyControlLines(const RunState& run, const FolderMessage& m) {
  const Config& cfg = run.cfg;
  std::string lines;
  if (m.origin.zone != cfg.primaryZone) {
    lines += IntlLine(m.origin, NetAddress{cfg.primaryZone, cfg.mainAddress.net, cfg.mainAddress.node, 0});
  }
  const int fmpt = KludgeNumber(m.text, m.text.find("\x01" "FMPT"), "\x01" "FMPT");
  if (fmpt != -1 && fmpt != 0) lines += "\x01TOPT " + std::to_string(fmpt) + "\r";
  return lines;
}

}  // namespace

void AnswerWhileAway(FolderPass& pass, FolderMessage& m) {
  RunState& run = pass.run;
  MsgHeader& header = m.header;
  if (header.dateArrivedDate == 0) {
    const DosStamp now = CurrentStamp(run.host);
    header.dateArrivedDate = now.date;
    header.dateArrivedTime = now.time;
    header.timesRead = 0;
    RewriteHeader(run, m);
    return;
  }
  const uint16_t waitedSince = static_cast<uint16_t>(pass.today.date - run.cfg.doNotDisturbDays);
  if (waitedSince < header.dateArrivedDate || header.timesRead == kReplied) return;

  const std::string* text = ReplyText(run);
  if (text == nullptr) {
    LogMessage(run.log, "!Can't find the 'Do_Not_Disturb' file or file is too big");
    return;
  }
  const MsgHeader reply = ReplyHeader(run, m);
  uint16_t& counter = run.cfg.netmailNextMsg;
  const std::string folder = run.cfg.netmailDir;
  StoreResult result =
      WriteStoredMessage(run.host, run.log, reply, *text, "", folder, counter, ReplyControlLines(run, m));
  if (result == StoreResult::kWriteFailed) DiskFullExit(run);
  if (result != StoreResult::kStored) {
    LogSystemError(run.log, "Can't create disturb netmail msg");
    return;
  }
  // Marked once the reply exists: a reply that could not be written is
  // tried again on a later pass.
  header.timesRead = kReplied;
  RewriteHeader(run, m);
  const uint16_t number = static_cast<uint16_t>(counter - 1);
  if (EqualsNoCase(folder, pass.folder) && pass.numbers.size() < kFolderCapacity) pass.numbers.push_back(number);
}

}  // namespace ek
