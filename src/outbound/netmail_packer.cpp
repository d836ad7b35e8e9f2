/*
 * Appends one netmail to the outbound packet for its destination and flavour. A busy node stops
 * the work first, then the files named in the subject are handled, and only then is the packet
 * opened and the message built. With a source, the packet's path and length go on record before
 * the write, so that a later run can cut the packet back.
 */
#include "outbound/netmail_packer.h"

#include <string>

#include "log/log.h"
#include "msgbase/packed_message.h"
#include "outbound/busy_nodes.h"
#include "outbound/flavour.h"
#include "outbound/netmail_files.h"
#include "outbound/open_packets.h"
#include "run/run_end.h"
#include "run/run_state.h"

namespace ek {

namespace {

// Bits missing from the mask stay out of the packet: 0x0183 goes out as 0x0003.
constexpr uint16_t kPackedAttributeMask = 0xFE13;

}  // namespace

bool PackNetmailMessage(RunState& run, MsgHeader& header, std::string_view text,
                        std::string_view lines1, const NetAddress& destination,
                        const NetAddress& origin, char flavour, std::string_view lines2,
                        bool show, NetmailSource* source) {
  if (flavour == 0) flavour = FlavourFromAttributes(header.attribute);
  // Tested before anything is written, so a message refused here is unchanged. Normal flavour goes
  // ahead even when the node is busy.
  if (flavour != kFlavourNormal && IsNodeBusy(run, destination.zone, destination.net, destination.node)) {
    return false;
  }
  if (show && run.log.verbose) {
    run.host.print(Format("(%s)", std::string(FlavourName(flavour)).c_str()));
    run.host.clearToEndOfLine();
  }
  // Has to run before the header is copied below, as attaching files can rewrite the subject.
  switch (HandleNetmailFiles(run, header, destination, flavour, show, source)) {
    case NetmailFiles::kRequested: return true;
    case NetmailFiles::kLeft: return false;
    case NetmailFiles::kNone:
    case NetmailFiles::kAttached: break;
  }

  std::string path;
  OpenPacketSlot* packet = OpenOutboundPacket(run, destination, flavour, run.cfg.mainAddress, path);
  if (packet == nullptr) {
    Progress(run.log, "\n");
    LogSystemError(run.log, "!Error: Can't seem to create outbound file");
    ExitRun(run, 2);
  }

  PackedMsgHeader fixed;
  fixed.origNode = static_cast<uint16_t>(origin.node);
  fixed.destNode = static_cast<uint16_t>(destination.node);
  fixed.origNet = static_cast<uint16_t>(origin.net);
  fixed.destNet = static_cast<uint16_t>(destination.net);
  fixed.attribute = header.attribute & kPackedAttributeMask;
  fixed.cost = header.cost;
  std::string body;
  body.reserve(lines2.size() + lines1.size() + text.size());
  // Each part is cut at its first zero byte, since that byte would end the packed text early.
  body.append(lines2.substr(0, lines2.find('\0')));
  body.append(lines1.substr(0, lines1.find('\0')));
  body.append(text.substr(0, text.find('\0')));
  std::string bytes;
  AppendPackedMessage(bytes, fixed, FieldText(header.date), FieldText(header.to), FieldText(header.from),
                      FieldText(header.subject), body);
  bytes.append(2, '\0');
  if (source != nullptr && !RecordNetmailWrite(run, *source, path, OpenPacketSize(*packet))) return false;
  if (!WriteOverEndMark(*packet, bytes.data(), bytes.size())) DiskFullExit(run);
  return true;
}

}  // namespace ek
