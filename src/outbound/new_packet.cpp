/*
 * Builds the fixed header that starts a packet, looks up the password that goes into it, and can
 * create a packet file holding nothing but that header and the end mark. CreateEmptyPacket chains
 * the other steps: header, then bytes, then one write. The header and byte builders touch no file,
 * so code that opens packets itself can use them too.
 */
#include "outbound/new_packet.h"

#include <algorithm>

#include "config/config.h"
#include "log/log.h"
#include "msgbase/own_addresses.h"
#include "outbound/flavour.h"
#include "outbound/outbound_names.h"
#include "run/run_state.h"

namespace ek {

int LookupPacketPassword(const Config& cfg, int16_t zone, int16_t net, int16_t node,
                         std::array<char, 8>& field) {
  for (const PasswordEntry& entry : cfg.passwords) {
    const NetAddress& a = entry.address;
    if (a.zone != zone || a.net != net || a.node != node) continue;
    field.fill('\0');
    // A password of 8 or more characters fills the field with no zero byte after it, so readers
    // must go by the field's size. An entry with an empty password still counts as found and ends
    // the search.
    std::copy_n(entry.password.begin(), std::min(entry.password.size(), field.size()),
                field.begin());
    return 1;
  }
  return 0;
}

PacketHeader NewPacketHeader(const Config& cfg, const NetAddress& origin,
                             const NetAddress& destination, const LocalTime& now) {
  PacketHeader h;
  h.origNode = static_cast<uint16_t>(origin.node);
  h.destNode = static_cast<uint16_t>(destination.node);
  h.year = static_cast<uint16_t>(now.year);
  // The packet counts months from 0, so January goes in as 0 and December as 11.
  h.month = static_cast<uint16_t>(now.month - 1);
  h.day = static_cast<uint16_t>(now.day);
  h.hour = static_cast<uint16_t>(now.hour);
  h.minute = static_cast<uint16_t>(now.minute);
  h.second = static_cast<uint16_t>(now.second);
  h.baud = 0;
  h.packetType = kPacketType;
  h.origNet = static_cast<uint16_t>(origin.net);
  h.destNet = static_cast<uint16_t>(destination.net);
  h.productCode = kOurProductCode;
  h.revision = kOurRevision;
  // The result can be ignored: without an entry the field keeps the value the new header started
  // with.
  LookupPacketPassword(cfg, destination.zone, destination.net, destination.node, h.password);
  h.origZone = static_cast<uint16_t>(origin.zone);
  h.destZone = static_cast<uint16_t>(destination.zone);
  return h;
}

std::string EmptyPacketBytes(const PacketHeader& header) {
  // The string starts as zeros and only the first 58 bytes are encoded over, so the last two are
  // already the end mark.
  std::string bytes(kPacketHeaderSize + 2, '\0');
  EncodePacketHeader(header, reinterpret_cast<uint8_t*>(bytes.data()));
  return bytes;
}

std::unique_ptr<File> CreateEmptyPacket(RunState& run, int16_t zone, int16_t net, int16_t node,
                                        char flavour) {
  const NetAddress destination{zone, net, node, 0};
  const std::string path =
      OutboundFilePath(run.cfg, run.log.pathForm, destination, PacketFileName(net, node, flavour));
  if (run.host.exists(path)) return nullptr;
  std::unique_ptr<File> file = run.host.open(path, OpenMode::CreateNew);
  if (!file) {
    LogSystemError(run.log, "!Unable to create .?UT file");
    return nullptr;
  }
  const PacketHeader header =
      NewPacketHeader(run.cfg, OurAddressForZone(run.cfg, zone), destination, run.host.now());
  if (!file->writeAll(EmptyPacketBytes(header))) {
    // No torn packet is left for the mailer.
    LogSystemError(run.log, "!Unable to create .?UT file");
    // Closed before the removal, as some platforms refuse to delete an open file.
    file.reset();
    run.host.remove(path);
    return nullptr;
  }
  return file;
}

}  // namespace ek
