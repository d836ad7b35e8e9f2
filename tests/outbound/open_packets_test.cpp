/*
 * Checks the table that keeps outbound packets open between messages. OpenOutboundPacket finds or
 * creates a packet and puts it into a slot, WriteOverEndMark adds a message there, and
 * CloseOpenPackets closes the files and clears the slots. Each write begins two bytes before the
 * end, over the old end mark, and therefore has to bring a new one.
 */
#include "outbound/open_packets.h"

#include <gtest/gtest.h>

#include <string>

#include "outbound/outbound_fixture.h"

namespace ek {
namespace {

class OpenPackets : public OutboundTest {};

TEST(OpenPacketSlots, TheNodesSlotElseTheHighestFreeElseSlotZero) {
  OpenPacketTable table;
  OpenPacketSlot& first = TakeOpenPacketSlot(table, {2, 250, 2, 0}, 'F');
  EXPECT_EQ(&first, &table.slots[9]);
  EXPECT_EQ(&TakeOpenPacketSlot(table, {2, 250, 2, 0}, 'F'), &table.slots[9]);  // no file: reused
  // A slot without an open file counts as free, so another flavour may take it over.
  EXPECT_EQ(&TakeOpenPacketSlot(table, {2, 250, 2, 0}, 'C'), &table.slots[9]);
  // Slots with open files keep them; the next free slot is taken from the top.
  FaultHost host;
  ScratchDir dir;
  for (size_t i = 0; i < kOpenPacketSlots; ++i) {
    OpenPacketSlot& slot = TakeOpenPacketSlot(table, {2, 250, static_cast<int16_t>(10 + i), 0}, 'F');
    EXPECT_EQ(&slot, &table.slots[9 - i]);
    // The open file is what makes a slot taken. Nodes 10 to 19 fill the slots from 9 down to 0.
    slot.file = host.open(dir.path(Format("%zu", i)), OpenMode::Create);
  }
  OpenPacketSlot& evicted = TakeOpenPacketSlot(table, {2, 250, 99, 0}, 'F');
  EXPECT_EQ(&evicted, &table.slots[0]);
  EXPECT_FALSE(evicted.isOpen());  // its file was closed
  EXPECT_EQ(evicted.node, 99);
  EXPECT_EQ(evicted.flavour, 'F');
  // Node 15 was the sixth to be placed, which is slot 9 - 5 = 4. Slot 0 is free again at this
  // point, but a node's own open slot comes first.
  EXPECT_EQ(&TakeOpenPacketSlot(table, {2, 250, 15, 0}, 'F'), &table.slots[4]);  // still open
}

TEST_F(OpenPackets, ANewPacketGetsAHeaderAndStaysOpenForAppending) {
  std::string path;
  OpenPacketSlot* packet = OpenOutboundPacket(run, {2, 250, 2, 0}, 'F', run.cfg.mainAddress, path);
  ASSERT_TRUE(packet);
  EXPECT_EQ(path, "C:\\OUT\\00fa0002.OUT");
  // Three bytes of message and two of end mark. Two such writes leave 58 + 3 + 3 + 2 = 66 bytes,
  // because the second covers the first one's end mark.
  ASSERT_TRUE(WriteOverEndMark(*packet, "M1\0\0\0", 5));
  EXPECT_EQ(OpenOutboundPacket(run, {2, 250, 2, 0}, 'F', run.cfg.mainAddress, path), packet);
  ASSERT_TRUE(WriteOverEndMark(*packet, "M2\0\0\0", 5));
  CloseOpenPackets(run);
  const std::string bytes = dir.readFile("OUT/00fa0002.OUT");
  ASSERT_EQ(bytes.size(), 58u + 8u);
  EXPECT_EQ(bytes.substr(58), std::string("M1\0M2\0\0\0", 8));
  for (const OpenPacketSlot& slot : run.outbound.openPackets.slots) {
    EXPECT_FALSE(slot.isOpen());
    // The address is cleared along with the file, so that a closed slot no longer matches a node.
    EXPECT_EQ(slot.zone, -1);
    EXPECT_EQ(slot.net, -1);
    EXPECT_EQ(slot.node, -1);
    EXPECT_EQ(slot.flavour, -1);
  }
}

TEST_F(OpenPackets, AnExistingPacketIsAppendedOverItsEndMark) {
  const std::string old = std::string(58, 'h') + std::string("M0\0\0\0", 5);
  dir.writeFile("OUT/00fa0002.CUT", old);
  std::string path;
  OpenPacketSlot* packet = OpenOutboundPacket(run, {2, 250, 2, 0}, 'C', run.cfg.mainAddress, path);
  ASSERT_TRUE(packet);
  ASSERT_TRUE(WriteOverEndMark(*packet, "M1\0\0\0", 5));
  CloseOpenPackets(run);
  EXPECT_EQ(dir.readFile("OUT/00fa0002.CUT"), std::string(58, 'h') + std::string("M0\0M1\0\0\0", 8));
}

TEST_F(OpenPackets, WritesGoAtTheLengthTheSlotKnowsUntilAWriteFails) {
  std::string path;
  OpenPacketSlot* packet = OpenOutboundPacket(run, {2, 250, 2, 0}, 'F', run.cfg.mainAddress, path);
  ASSERT_TRUE(packet);
  EXPECT_EQ(packet->size, 60);
  ASSERT_TRUE(WriteOverEndMark(*packet, "M1\0\0\0", 5));
  // The write starts at 60 - 2 = 58 and adds five bytes, which makes 63.
  EXPECT_EQ(packet->size, 63);
  // Wherever the file position stands, the next copy goes over the end mark.
  ASSERT_TRUE(packet->file->seek(0));
  // The next copy starts at 61 and gets two bytes out, just covering the old end mark. The file is
  // still 63 bytes long, but the slot can't know that, so its size becomes -1.
  host.shortWriteAfter(2, "00fa0002");
  EXPECT_FALSE(WriteOverEndMark(*packet, "M2\0\0\0", 5));
  EXPECT_EQ(packet->size, -1);
  // Unknown after the short write, the length is asked of the file again.
  host.clearFaults();
  EXPECT_EQ(OpenPacketSize(*packet), 63);
  CloseOpenPackets(run);
  // The cut-short copy stands as far as it went.
  EXPECT_EQ(dir.readFile("OUT/00fa0002.OUT").substr(58), std::string("M1\0M2", 5));
}

// The fixture makes the directory of zone 2 alone. In the file name, 001e is net 30.
TEST_F(OpenPackets, TheZoneDirectoryIsMadeWhenMissing) {
  std::string path;
  ASSERT_TRUE(OpenOutboundPacket(run, {3, 30, 4, 0}, 'F', run.cfg.mainAddress, path));
  EXPECT_EQ(path, "C:\\OUT.003\\001e0004.OUT");
  CloseOpenPackets(run);
  EXPECT_EQ(dir.readFile("OUT.003/001e0004.OUT").size(), 60u);
}

// A plain file stands where the directory should go. The call gives null and must not remove or
// overwrite it.
TEST_F(OpenPackets, AZoneDirectoryThatIsAFileGivesNoPacket) {
  dir.writeFile("OUT.003", "a file");
  std::string path;
  EXPECT_FALSE(OpenOutboundPacket(run, {3, 30, 4, 0}, 'F', run.cfg.mainAddress, path));
  EXPECT_EQ(dir.readFile("OUT.003"), "a file");
}

}  // namespace
}  // namespace ek
