#include "outbound/netmail_record.h"

#include <memory>

#include "base/ascii.h"
#include "base/format.h"
#include "log/log.h"
#include "msgbase/msg_header.h"
#include "outbound/pack_journal.h"
#include "run/run_state.h"

namespace ek {

namespace {

enum class Target { kNone, kPacket, kRequest };

// The outbound names a netmail is written onto: packets ".?UT" and request
// files ".REQ".
Target TargetOf(std::string_view path) {
  const size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || path.size() - dot != 4) return Target::kNone;
  const std::string extension = ToUpper(path.substr(dot + 1));
  if (extension == "REQ") return Target::kRequest;
  if (extension.substr(1) == "UT") return Target::kPacket;
  return Target::kNone;
}

// Whether the message file is still waiting to be sent: there, with a whole
// header that is not marked Sent. A file that cannot be read is taken as
// sent, so that nothing is cut off a packet for it.
bool StillUnsent(Host& host, const std::string& path) {
  if (!host.exists(path)) return false;
  std::unique_ptr<File> file = host.open(path, OpenMode::ReadPlain);
  uint8_t bytes[kMsgHeaderSize];
  if (!file || !file->readFully(bytes, sizeof bytes)) return false;
  MsgHeader header;
  DecodeMsgHeader(bytes, header);
  return (header.attribute & kMsgSent) == 0;
}

}  // namespace

bool RecordNetmailWrite(RunState& run, NetmailSource& source, const std::string& target, int64_t length) {
  if (length < 0) {
    LogSystemError(run.log, Format("!Can't read the size of '%s'", target.c_str()));
    return false;
  }
  PackRecord record{PackRecord::Kind::Netmail, run.host.hostPath(source.path), run.host.hostPath(target), {}, {},
                    length};
  if (BeginPackRecord(run, record, source.mark)) return true;
  source.mark = -1;
  return false;
}

void EndNetmailWrite(RunState& run, NetmailSource& source) {
  if (source.mark < 0) return;
  EndPackRecord(run, source.mark);
  source.mark = -1;
}

void UndoNetmailWrite(RunState& run, const PackRecord& record) {
  Host& host = run.host;
  const Target target = TargetOf(record.to);
  if (target == Target::kNone) {
    LogMessage(run.log, Format("!Warning: '%s' is no packet or request file; left alone", record.to.c_str()));
    return;
  }
  if (record.length < 0 || !StillUnsent(host, record.from)) return;
  const int64_t size = host.fileSize(record.to);
  if (size < 0 || size <= record.length) return;
  std::unique_ptr<File> file = host.open(record.to, OpenMode::ReadWritePlain);
  // The message's first bytes lie over the packet's end mark.
  const bool packet = target == Target::kPacket && record.length >= 2;
  const bool undone = file && file->truncate(record.length) &&
                      (!packet || file->writeAt(record.length - 2, std::string_view("\0\0", 2))) && file->close();
  LogMessage(run.log, Format(undone ? "&Netmail '%s' taken back off '%s'; it is sent again"
                                    : "!Netmail '%s' could not be taken back off '%s'",
                             record.from.c_str(), record.to.c_str()));
}

}  // namespace ek
