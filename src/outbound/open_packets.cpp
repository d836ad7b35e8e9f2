/*
 * Keeps outbound packets open between writes, so that several messages for one node and flavour
 * share a file handle. OpenOutboundPacket claims a slot in the run's table and fills it from an
 * existing or new file; WriteOverEndMark then appends through that slot, using the length kept
 * there. The table is shared by the whole run, and claiming a slot can close another node's
 * packet. CloseOpenPackets releases whatever is still open.
 */
#include "outbound/open_packets.h"

#include "outbound/new_packet.h"
#include "outbound/outbound_names.h"
#include "run/run_state.h"

namespace ek {

namespace {

bool SlotHolds(const OpenPacketSlot& slot, const NetAddress& node, char flavour) {
  return slot.zone == node.zone && slot.net == node.net && slot.node == node.node &&
         slot.flavour == flavour;
}

void ResetSlot(OpenPacketSlot& slot) {
  if (slot.file) slot.file->close();
  slot.file.reset();
  slot.path.clear();
  slot.size = -1;
  slot.zone = slot.net = slot.node = slot.flavour = -1;
}

// Opens the packet; creates it when it cannot be opened, making the node's
// outbound directory (one level) for a second try. `created` tells whether
// the file is new.
std::unique_ptr<File> OpenOrCreate(RunState& run, const NetAddress& node,
                                   const std::string& path, bool& created) {
  // Set before each attempt, so it also reads true when all of them fail; it means something only
  // with a file returned.
  created = false;
  if (std::unique_ptr<File> file = run.host.open(path, OpenMode::ReadWrite)) return file;
  created = true;
  if (std::unique_ptr<File> file = run.host.open(path, OpenMode::CreateNew)) return file;
  run.host.makeDirectory(OutboundDirectory(run.cfg, node.zone, node.net, node.node));
  return run.host.open(path, OpenMode::CreateNew);
}

}  // namespace

OpenPacketSlot& TakeOpenPacketSlot(OpenPacketTable& table, const NetAddress& node, char flavour) {
  for (OpenPacketSlot& slot : table.slots) {
    if (SlotHolds(slot, node, flavour)) return slot;
  }
  // Counts down from the last slot: with 8 and 9 open, 7 is taken. With every slot open, slot 0 is
  // reused, so a pointer to it from an earlier call then stands for a different packet.
  OpenPacketSlot* chosen = &table.slots[0];
  for (size_t i = table.slots.size(); i-- > 0;) {
    if (!table.slots[i].isOpen()) {
      chosen = &table.slots[i];
      break;
    }
  }
  ResetSlot(*chosen);
  chosen->zone = node.zone;
  chosen->net = node.net;
  chosen->node = node.node;
  chosen->flavour = flavour;
  return *chosen;
}

std::string OutboundPacketPath(RunState& run, const NetAddress& node, char flavour) {
  return OutboundFilePath(run.cfg, run.log.pathForm, node, PacketFileName(node.net, node.node, flavour));
}

OpenPacketSlot* FindOpenPacket(OpenPacketTable& table, const NetAddress& node, char flavour) {
  for (OpenPacketSlot& slot : table.slots) {
    // A slot can carry the node and flavour without a file, after an opening that failed. Unlike
    // TakeOpenPacketSlot, this search changes nothing.
    if (SlotHolds(slot, node, flavour)) return slot.isOpen() ? &slot : nullptr;
  }
  return nullptr;
}

OpenPacketSlot* OpenOutboundPacket(RunState& run, const NetAddress& node, char flavour,
                                   const NetAddress& origin, std::string& path) {
  OpenPacketSlot& slot = TakeOpenPacketSlot(run.outbound.openPackets, node, flavour);
  // A packet already open keeps the header it has; origin matters only when a header is written
  // below.
  if (slot.isOpen()) {
    path = slot.path;
    return &slot;
  }
  path = OutboundPacketPath(run, node, flavour);

  bool created = false;
  std::unique_ptr<File> file = OpenOrCreate(run, node, path, created);
  // The slot keeps its node and flavour but no file, so the next call finds it again and retries.
  if (!file) return nullptr;
  int64_t size = created ? 0 : file->size();
  if (size == 0) {
    const PacketHeader header = NewPacketHeader(run.cfg, origin, node, run.host.now());
    const std::string bytes = EmptyPacketBytes(header);
    if (!file->writeAll(bytes)) {
      // A torn header is no packet: the file goes again, and the caller
      // reports the packet as not created.
      file.reset();
      // Only a file made by this call is removed; an empty one that was there before stays.
      if (created) run.host.remove(path);
      return nullptr;
    }
    size = static_cast<int64_t>(bytes.size());
  }
  slot.file = std::move(file);
  slot.path = path;
  slot.size = size;
  return &slot;
}

int64_t OpenPacketSize(OpenPacketSlot& packet) {
  if (packet.size < 0 && packet.file) packet.size = packet.file->size();
  return packet.size;
}

bool WriteOverEndMark(OpenPacketSlot& packet, const char* bytes, size_t count) {
  const int64_t size = OpenPacketSize(packet);
  if (size < 0) return false;
  // The new bytes start on the old end mark: in a 60-byte packet, 102 bytes go in at 58 and the
  // length becomes 160. They must bring their own end mark.
  const int64_t at = size >= 2 ? size - 2 : size;
  // Unknown after a failed write: asked of the file the next time.
  packet.size = -1;
  if (!packet.file->writeAt(at, std::string_view(bytes, count))) return false;
  packet.size = at + static_cast<int64_t>(count);
  return true;
}

void CloseOpenPackets(RunState& run) {
  for (OpenPacketSlot& slot : run.outbound.openPackets.slots) ResetSlot(slot);
}

}  // namespace ek
