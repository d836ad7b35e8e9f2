/*
 * Writes file-attach messages into the netmail directory and looks for ones still waiting there.
 * CreateAttachMessage first claims a message number by creating the file, then builds header and
 * body in memory and writes them in one go. HasPendingAttachMessage reads headers back and
 * compares fields that AttachHeader fills, so a change to one must be matched in the other. The
 * next message number is kept in the run's configuration between calls.
 */
#include "outbound/attach_message.h"

#include <memory>
#include <string>

#include "base/format.h"
#include "base/path_text.h"
#include "log/log.h"
#include "run/run_end.h"
#include "msgbase/message_date.h"
#include "msgbase/message_dir.h"
#include "msgbase/msg_header.h"
#include "msgbase/own_addresses.h"
#include "outbound/flavour.h"
#include "run/run_state.h"

namespace ek {

namespace {

// How many taken numbers in a row are stepped over before giving up.
constexpr int kMaxTakenNumbers = 100;

// Creates the netmail directory's next message file. A number taken by a
// file that appeared meanwhile is stepped over, never truncated.
std::unique_ptr<File> CreateAttachFile(RunState& run, uint16_t& number) {
  Config& cfg = run.cfg;
  // 0 means the next number is not known yet; otherwise counting goes on from the stored value
  // without asking the directory again.
  if (cfg.netmailNextMsg == 0) cfg.netmailNextMsg = NextMessageNumber(run.host, cfg.netmailDir);
  for (int tried = 0; tried < kMaxTakenNumbers; ++tried) {
    number = cfg.netmailNextMsg++;
    const std::string name = MessageFileName(run.log.pathForm, cfg.netmailDir, number);
    if (std::unique_ptr<File> file = run.host.open(name, OpenMode::CreateNew)) return file;
    // CreateNew fails on a file that is already there, and then the next number is tried. If the
    // name does not exist after the failure, the cause is something else and more numbers would
    // not help.
    if (!run.host.exists(name)) return nullptr;
  }
  return nullptr;
}

MsgHeader AttachHeader(RunState& run, int16_t zone, int16_t net, int16_t node,
                       std::string_view subject, uint16_t attribute, char flavour,
                       std::string_view sender) {
  const Config& cfg = run.cfg;
  MsgHeader header;
  SetField(header.from, sender);
  SetField(header.to, "SysOp");
  SetField(header.subject, subject);
  FormatDate(run.host.now(), header.date);
  header.destNode = static_cast<uint16_t>(node);
  header.destNet = static_cast<uint16_t>(net);
  header.origNode = static_cast<uint16_t>(cfg.mainAddress.node);
  header.origNet = static_cast<uint16_t>(cfg.mainAddress.net);
  // The two date-written words carry zones here: the destination's first, then that of our address
  // for this zone.
  header.dateWrittenDate = static_cast<uint16_t>(zone);
  header.dateWrittenTime = static_cast<uint16_t>(OurAddressForZone(run.cfg, zone).zone);
  header.attribute = static_cast<uint16_t>(attribute | FlavourAttributeBit(flavour));
  return header;
}

}  // namespace

bool HasPendingAttachMessage(RunState& run, const NetAddress& node, std::string_view subject,
                             std::string_view sender) {
  const Config& cfg = run.cfg;
  MsgHeader wanted;
  // Passes the wanted subject through the same field as the stored one; the raw text of a longer
  // subject would not match its cut form.
  SetField(wanted.subject, subject);
  for (const DirEntry& entry : run.host.list(JoinPath(run.log.pathForm, cfg.netmailDir, "*.MSG"), 0)) {
    if (entry.attributes & kAttrLink) continue;
    std::unique_ptr<File> file = run.host.open(JoinPath(run.log.pathForm, cfg.netmailDir, entry.name), OpenMode::ReadPlain);
    uint8_t bytes[kMsgHeaderSize];
    // A file that cannot be opened or is shorter than a header is passed over and the search goes
    // on.
    if (!file || !file->readFully(bytes, sizeof bytes)) continue;
    MsgHeader header;
    DecodeMsgHeader(bytes, header);
    // The header words are unsigned, so the signed address parts are cast as they were on writing:
    // -1 is stored and compared as 65535.
    if ((header.attribute & kMsgFileAttached) && !(header.attribute & kMsgSent) &&
        header.destNet == static_cast<uint16_t>(node.net) && header.destNode == static_cast<uint16_t>(node.node) &&
        header.dateWrittenDate == static_cast<uint16_t>(node.zone) && FieldText(header.subject) == FieldText(wanted.subject) &&
        FieldText(header.from) == sender && FieldText(header.to) == "SysOp") {
      return true;
    }
  }
  return false;
}

bool CreateAttachMessage(RunState& run, int16_t zone, int16_t net, int16_t node,
                         std::string_view subject, uint16_t attribute, char flavour,
                         std::string_view sender, std::optional<std::string_view> flags) {
  const Config& cfg = run.cfg;
  uint16_t number = 0;
  std::unique_ptr<File> file = CreateAttachFile(run, number);
  if (!file) {
    LogSystemError(run.log, "!Can't create netmail message");
    return false;
  }
  const std::string flagsText = flags ? std::string(*flags) : std::string();
  if (run.opt.debugLevel != 0) {
    const std::string name = MessageFileName(run.log.pathForm, cfg.netmailDir, number);
    LogMessage(run.log, Format("^attach %s for %.*s to %d:%d/%d %s", name.c_str(),
                               static_cast<int>(subject.size()), subject.data(), zone, net, node,
                               flagsText.c_str()));
  }

  // Zero bytes reserve the room of the header; the body is appended behind it.
  std::string bytes(kMsgHeaderSize, '\0');
  const MsgHeader header = AttachHeader(run, zone, net, node, subject, attribute, flavour, sender);
  EncodeMsgHeader(header, reinterpret_cast<uint8_t*>(bytes.data()));
  // The literal is in two pieces because F is a hexadecimal digit: in one piece, the escape would
  // take it in and read \x01F.
  if (cfg.useFlags && flags) bytes += "\x01" "FLAGS " + flagsText;
  if (zone != cfg.primaryZone) {
    bytes += Format("\x01INTL %d:%d/%d %d:%d/%d\r", zone, net, node, cfg.primaryZone,
                    cfg.mainAddress.net, cfg.mainAddress.node);
  }
  bytes += '\0';
  const bool written = file->writeAll(bytes);
  // close() stands first so that the file is closed even after a failed write; either failure goes
  // to DiskFullExit.
  if (!file->close() || !written) DiskFullExit(run);
  return true;
}

}  // namespace ek
