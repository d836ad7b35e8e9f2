#include "netmail/private_reply.h"

#include <memory>
#include <optional>
#include <string>

#include "base/format.h"
#include "base/net_address.h"
#include "base/text_edit.h"
#include "log/log.h"
#include "msgbase/message_dir.h"
#include "msgbase/origin_line.h"
#include "msgbase/stored_message.h"
#include "outbound/outbound_journal.h"
#include "run/run_end.h"
#include "run/run_state.h"

namespace ek {

namespace {

// Text of the answered message read after its header, at most this much.
constexpr size_t kMaxAnsweredText = 16384;

// A decimal number from `pos` on (no digits read as 0), kept to 16 bits.
int16_t ReadNumber(std::string_view text, size_t& pos) {
  unsigned value = 0;
  while (pos < text.size() && IsDigit(text[pos])) {
    value = (value * 10 + static_cast<unsigned>(text[pos] - '0')) & 0xFFFFu;
    ++pos;
  }
  return static_cast<int16_t>(static_cast<uint16_t>(value));
}

// The address in the last parentheses of an origin line (the line without
// its CR): [zone:]net/node[.point]; a missing zone is `defaultZone`.
std::optional<NetAddress> OriginAddress(std::string_view line, int16_t defaultZone) {
  size_t pos = line.rfind('(');
  if (pos == std::string_view::npos) return std::nullopt;
  while (pos < line.size() && !IsDigit(line[pos])) ++pos;
  if (pos == line.size()) return std::nullopt;
  NetAddress address;
  int16_t first = ReadNumber(line, pos);
  if (pos < line.size() && line[pos] == ':') {
    ++pos;
    address.zone = first;
    address.net = ReadNumber(line, pos);
  } else {
    address.zone = defaultZone;
    address.net = first;
  }
  if (pos >= line.size() || line[pos] != '/') return std::nullopt;
  ++pos;
  address.node = ReadNumber(line, pos);
  if (pos < line.size() && line[pos] == '.') {
    ++pos;
    address.point = ReadNumber(line, pos);
  }
  return address;
}

// The reply address from the answered message's last origin line.
std::optional<NetAddress> ReplyAddress(RunState& run, uint16_t answered) {
  const std::string name = MessageFileName(run.log.pathForm, run.areas.current.directory, answered);
  std::unique_ptr<File> file = run.host.open(name, OpenMode::Read);
  if (!file || !file->seek(static_cast<int64_t>(kMsgHeaderSize))) return std::nullopt;
  std::string text(kMaxAnsweredText, '\0');
  long got = file->read(text.data(), text.size());
  if (got <= 0) return std::nullopt;
  text.resize(static_cast<size_t>(got));
  text.resize(std::min(text.size(), text.find('\0')));
  size_t origin = FindOriginLine(text);
  if (origin == std::string::npos) return std::nullopt;
  std::string_view line = std::string_view(text).substr(origin);
  line = line.substr(0, line.find('\r'));
  return OriginAddress(line, run.cfg.primaryZone);
}

}  // namespace

int SendPrivateReply(RunState& run, const MsgHeader& header, std::string_view text,
                     std::string_view tag) {
  Config& cfg = run.cfg;
  std::optional<NetAddress> to = ReplyAddress(run, header.replyTo);
  if (!to) {
    Progress(run.log, "\r\nCan't seem to find the reply address.\n");
    return -1;
  }

  const NetAddress& self = cfg.mainAddress;
  MsgHeader netmail = header;
  netmail.origNode = static_cast<uint16_t>(self.node);
  netmail.origNet = static_cast<uint16_t>(self.net);
  netmail.destNode = static_cast<uint16_t>(to->node);
  netmail.destNet = static_cast<uint16_t>(to->net);
  netmail.replyTo = netmail.nextReply = netmail.cost = 0;
  netmail.attribute = static_cast<uint16_t>(
      (netmail.attribute & ~(kMsgRecd | kMsgSent | kMsgInTransit | kMsgOrphan)) | kMsgPrivate |
      kMsgLocal);

  std::string bytes(kMsgHeaderSize, '\0');
  EncodeMsgHeader(netmail, reinterpret_cast<uint8_t*>(bytes.data()));
  if ((to->zone > 0 && to->zone != self.zone) || to->point != 0) {
    if (to->zone > 0 && to->zone != cfg.primaryZone) {
      bytes += Format("\x01INTL %d:%d/%d %d:%d/%d\r", to->zone, to->net, to->node, self.zone,
                      self.net, self.node);
    }
    if (to->point != 0) bytes += Format("\x01TOPT %d\r", to->point);
  }
  bytes += Format("Forwarded privately in response to an echomail message in %.*s.\r\r",
                  static_cast<int>(tag.size()), tag.data());
  bytes += text.substr(0, text.find('\0'));
  bytes += '\0';

  uint16_t& counter = cfg.netmailNextMsg;
  if (counter == 0) counter = NextMessageNumber(run.host, cfg.netmailDir);
  // The netmail belongs with the scan's write back of the echomail: a run
  // ending before that is confirmed has it deleted, and the next scan of
  // the message sends it again.
  if (counter != 0 && !RecordFileBeforeCreate(run, cfg.netmailDir, counter, bytes)) DiskFullExit(run);
  std::string name;
  std::unique_ptr<File> file = CreateNextMessageFile(run.host, run.log, cfg.netmailDir, counter, name, false);
  if (!file) {
    LogSystemError(run.log, "!Unable to create netmail msg");
    return -1;
  }
  Progress(run.log, Format("\r\nSending privately via NetMail to %d:%d/%d.%d...\n", to->zone,
                           to->net, to->node, to->point));
  bool written = file->writeAll(bytes);
  bool closed = file->close();
  if (!written || !closed) {
    // No netmail cut short is left to be sent.
    file.reset();
    run.host.remove(name);
    DiskFullExit(run);
  }
  return 0;
}

}  // namespace ek
