/*
 * Checks the queue that holds outgoing messages until they are written to the .OUT packets of
 * their destinations. Queueing stores a message once, together with a mask of the destinations it
 * is for, and a flush writes a copy with its own address to the packet of each marked destination.
 * A flush comes on request, before the message after the hundredth, or when the store has no room.
 * StartQueuedMessage and EndQueuedMessage enclose the copies of one message, so that neither a
 * full store nor a journal checkpoint splits them. Store, index, mask and free space belong to the
 * run state and must be set up together.
 */
#include "echo/packet_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "msgbase/packed_message.h"
#include "msgbase/packet_header.h"
#include "outbound/open_packets.h"
#include "outbound/outbound_fixture.h"

namespace ek {
namespace {

// The length is given because a plain literal would end at its first zero byte.
const std::string kEnd("\0\0", 2);

class PacketQueue : public OutboundTest {
 protected:
  PacketQueue() {
    Use({{2, 250, 2, 0}, {2, 250, 3, 0}, {2, 260, 4, 0}}, 32767);
  }

  // A destination table and a store of `size` bytes.
  void Use(NodeList destinations, size_t size) {
    run.areas.destinations = std::move(destinations);
    run.areas.destinationMask.assign(run.areas.destinations.size(), 0);
    run.exportStore.assign(size, '\0');
    run.exportAssembly.assign(size, '\0');
    StartPacketQueue(run);
  }

  void Mark(std::initializer_list<size_t> entries) {
    // Earlier marks are cleared first, because queueing leaves the mask as it is.
    std::fill(run.areas.destinationMask.begin(), run.areas.destinationMask.end(), 0);
    for (size_t k : entries) run.areas.destinationMask[k] = 1;
  }

  // The head of a packed message from 2:250/1 with zeroed destination words.
  static std::string Head(const std::string& subject) {
    PackedMsgHeader fixed;
    fixed.origNode = 1;
    fixed.origNet = 250;
    uint8_t bytes[kPackedFixedSize];
    EncodePackedHeader(fixed, bytes);
    std::string head(reinterpret_cast<const char*>(bytes), kPackedFixedSize);
    // The length counts the zero bytes that end the fields: 20 for the date, 4 for All and 4 for
    // Joe make 28. Without it the string would stop after the date.
    head += std::string("04 Jul 26  09:05:03\0All\0Joe\0", 28);
    head += subject;
    head += '\0';
    head += "AREA:TEST\r";
    return head;
  }

  // One packed message as it stands in the packet of net/node.
  static std::string Packed(const std::string& subject, std::string_view body,
                            std::string_view trailer, int16_t net, int16_t node) {
    std::string message = Head(subject);
    // The destination node is at offset 4 and the net at offset 8, low byte first: 250/2 gives 02
    // 00 and FA 00. The rest of the message is the same for all destinations, which is why storing
    // it once is enough.
    message[4] = static_cast<char>(node & 0xFF);
    message[5] = static_cast<char>(node >> 8);
    message[8] = static_cast<char>(net & 0xFF);
    message[9] = static_cast<char>(net >> 8);
    message += body;
    message += trailer;
    message += '\0';
    return message;
  }

  void Queue(const std::string& subject, std::string_view body = "Hello\r",
             std::string_view trailer = "SEEN-BY: 250/1\r") {
    QueueForDestinations(run, Head(subject), body, trailer);
  }

  // The messages of a packet file, after its header and before the end mark.
  std::string Messages(const std::string& rel) {
    const std::string bytes = dir.readFile(rel);
    EXPECT_GE(bytes.size(), 60u) << rel;
    // EXPECT_GE does not end the function, and substr would throw on a file shorter than the
    // header.
    if (bytes.size() < 60) return {};
    EXPECT_EQ(bytes.substr(bytes.size() - 2), kEnd) << rel;
    // The header takes 58 bytes and the end mark 2, together the 60 left out here.
    return bytes.substr(58, bytes.size() - 60);
  }
};

TEST_F(PacketQueue, AMessageForThreeDestinationsIsStoredOnceAndWrittenThrice) {
  Mark({0, 1, 2});
  Queue("one", "Hello\r", "SEEN-BY: 250/1\r");
  EXPECT_EQ(run.queue.index.size(), 1u);
  // After the head come 6 bytes of body, 15 of trailer and the closing zero.
  EXPECT_EQ(run.queue.writePosition, Head("one").size() + 6 + 15 + 1);
  // A record costs 5 bytes more than its text: one for each of the three table entries, marked or
  // not, and 2 besides. The tests that compute a record size count the same 3 + 2 with a single
  // destination marked.
  EXPECT_EQ(run.queue.freeBytes, 32767 - (3 + 2 + Head("one").size() + 6 + 15 + 1));
  EXPECT_FALSE(dir.exists("OUT/00fa0002.OUT"));
  FlushPacketQueue(run);
  EXPECT_EQ(Messages("OUT/00fa0002.OUT"), Packed("one", "Hello\r", "SEEN-BY: 250/1\r", 250, 2));
  EXPECT_EQ(Messages("OUT/00fa0003.OUT"), Packed("one", "Hello\r", "SEEN-BY: 250/1\r", 250, 3));
  EXPECT_EQ(Messages("OUT/01040004.OUT"), Packed("one", "Hello\r", "SEEN-BY: 250/1\r", 260, 4));
  // The last entry of the destination table first.
  EXPECT_EQ(host.console(),
            "\n\rSending: (2:260/4)          \rSending: (2:250/3)          "
            "\rSending: (2:250/2)          ");
  // A flush gives the whole store back, so the next message starts at position 0.
  EXPECT_TRUE(run.queue.index.empty());
  EXPECT_EQ(run.queue.writePosition, 0u);
  EXPECT_EQ(run.queue.freeBytes, 32767u);
  EXPECT_EQ(run.exportStore.size(), 32767u);
}

// A destination that takes every message of a flush has them written from
// the store, one that takes only some gets copies of those: each packet
// holds its messages addressed to it, whichever is written first.
TEST_F(PacketQueue, DestinationsOfEveryAndOfSomeMessagesGetTheirOwnAddresses) {
  const std::string rel[2] = {"OUT/00fa0002.OUT", "OUT/00fa0003.OUT"};
  std::string expected[2];
  // Each of the two destinations is once the one that takes both messages. The second round adds
  // to the packets of the first, so the expected texts grow along.
  for (size_t every : {0u, 1u}) {
    SCOPED_TRACE(every);
    const size_t some = 1 - every;
    const std::string a = Format("a%d", static_cast<int>(every));
    const std::string b = Format("b%d", static_cast<int>(every));
    Mark({0, 1});
    Queue(a);
    Mark({every});
    Queue(b, "Bye\r");
    FlushPacketQueue(run);
    // Table entry k is node k + 2, so entry 0 is 2:250/2.
    for (size_t k : {every, some}) expected[k] += Packed(a, "Hello\r", "SEEN-BY: 250/1\r", 250, static_cast<int16_t>(k + 2));
    expected[every] += Packed(b, "Bye\r", "SEEN-BY: 250/1\r", 250, static_cast<int16_t>(every + 2));
    EXPECT_EQ(Messages(rel[0]), expected[0]);
    EXPECT_EQ(Messages(rel[1]), expected[1]);
  }
}

TEST_F(PacketQueue, ANewPacketHeaderIsAddressedToItsDestination) {
  run.cfg.passwords = {PasswordEntry{{2, 260, 4, 0}, "pw"}};
  Mark({2});
  Queue("one");
  FlushPacketQueue(run);
  const std::string bytes = dir.readFile("OUT/01040004.OUT");
  EXPECT_EQ(WordAt(bytes, 0), 1);    // origNode
  EXPECT_EQ(WordAt(bytes, 2), 4);    // destNode
  EXPECT_EQ(WordAt(bytes, 4), 2026);
  EXPECT_EQ(WordAt(bytes, 6), 6);    // July, counted from 0
  EXPECT_EQ(WordAt(bytes, 8), 4);
  EXPECT_EQ(WordAt(bytes, 10), 9);
  EXPECT_EQ(WordAt(bytes, 12), 5);
  EXPECT_EQ(WordAt(bytes, 14), 3);
  EXPECT_EQ(WordAt(bytes, 18), 2);
  EXPECT_EQ(WordAt(bytes, 20), 250);  // origNet
  EXPECT_EQ(WordAt(bytes, 22), 260);  // destNet
  EXPECT_EQ(static_cast<uint8_t>(bytes[24]), 0x29);
  EXPECT_EQ(static_cast<uint8_t>(bytes[25]), 1);
  // The password field is eight bytes wide and filled up with zero bytes.
  EXPECT_EQ(bytes.substr(26, 8), std::string("pw\0\0\0\0\0\0", 8));
  EXPECT_EQ(WordAt(bytes, 34), 2);
  EXPECT_EQ(WordAt(bytes, 36), 2);
}

TEST_F(PacketQueue, NormalizeZoneSetsTheOriginToOurAddressInThatZone) {
  Use({{2, 250, 2, 0}, {3, 30, 4, 0}}, 32767);
  // The second address is the one in zone 3, so the packet for 3:30/4 must come from 3:33/9.
  run.cfg.akas = {run.cfg.mainAddress, {3, 33, 9, 0}};
  run.cfg.normalizeZone = true;
  Mark({0, 1});
  Queue("one");
  FlushPacketQueue(run);
  const std::string zone3 = dir.readFile("OUT.003/001e0004.OUT");
  EXPECT_EQ(WordAt(zone3, 0), 9);   // header origNode
  EXPECT_EQ(WordAt(zone3, 20), 33);
  EXPECT_EQ(WordAt(zone3, 34), 3);
  // The origin changes in the message as well as in the packet header. The zone 2 packet, written
  // from the same stored message, must still show 2:250/1.
  EXPECT_EQ(WordAt(zone3, 58 + 2), 9);   // message origNode
  EXPECT_EQ(WordAt(zone3, 58 + 6), 33);  // message origNet
  const std::string zone2 = dir.readFile("OUT/00fa0002.OUT");
  EXPECT_EQ(WordAt(zone2, 58 + 2), 1);
  EXPECT_EQ(WordAt(zone2, 58 + 6), 250);
}

TEST_F(PacketQueue, TheHundredAndFirstMessageFlushesTheFirstHundred) {
  Mark({1});
  std::string expected;
  for (int i = 0; i < 100; ++i) {
    Queue(Format("m%d", i));
    expected += Packed(Format("m%d", i), "Hello\r", "SEEN-BY: 250/1\r", 250, 3);
  }
  EXPECT_FALSE(dir.exists("OUT/00fa0003.OUT"));
  // The queue makes room before it takes the message in, so m100 is not in the packet yet and is
  // the one record left.
  Queue("m100");
  EXPECT_EQ(Messages("OUT/00fa0003.OUT"), expected);
  EXPECT_EQ(run.queue.index.size(), 1u);
  FlushPacketQueue(run);
  EXPECT_EQ(Messages("OUT/00fa0003.OUT"),
            expected + Packed("m100", "Hello\r", "SEEN-BY: 250/1\r", 250, 3));
}

TEST_F(PacketQueue, AFullStoreIsFlushedBeforeTheNextRecord) {
  const size_t record = 3 + 2 + Head("a").size() + 6 + 15 + 1;
  // Room for two records and 10 bytes: the third does not fit and forces a flush.
  Use({{2, 250, 2, 0}, {2, 250, 3, 0}, {2, 260, 4, 0}}, 2 * record + 10);
  Mark({0});
  Queue("a");
  Queue("b");
  EXPECT_FALSE(dir.exists("OUT/00fa0002.OUT"));
  Queue("c");
  EXPECT_EQ(Messages("OUT/00fa0002.OUT"), Packed("a", "Hello\r", "SEEN-BY: 250/1\r", 250, 2) +
                                              Packed("b", "Hello\r", "SEEN-BY: 250/1\r", 250, 2));
  EXPECT_EQ(run.queue.index.size(), 1u);
  // After the flush just "c" is stored: 2 * record + 10 less one record.
  EXPECT_EQ(run.queue.freeBytes, record + 10);
}

TEST_F(PacketQueue, ARecordLongerThanTheStoreGoesStraightToItsPackets) {
  Use({{2, 250, 2, 0}, {2, 250, 3, 0}}, 120);
  Mark({0});
  // This message waits in the store when the long one arrives. It has to be written first, or the
  // packet of 250/2 would hold the two in the wrong order.
  Queue("a", "x\r", "");
  const std::string body(5000, 'b');
  Mark({0, 1});
  Queue("long", body);
  EXPECT_TRUE(run.queue.index.empty());
  EXPECT_EQ(Messages("OUT/00fa0002.OUT"), Packed("a", "x\r", "", 250, 2) +
                                              Packed("long", body, "SEEN-BY: 250/1\r", 250, 2));
  EXPECT_EQ(Messages("OUT/00fa0003.OUT"), Packed("long", body, "SEEN-BY: 250/1\r", 250, 3));
  // The store is not enlarged for a single long message.
  EXPECT_EQ(run.exportStore.size(), 120u);
}

TEST_F(PacketQueue, TheCopiesOfOneMessageAreWrittenTogether) {
  const size_t record = 3 + 2 + Head("a").size() + 6 + 15 + 1;
  // Room for one record, so a second copy of the same message cannot fit without the store
  // growing.
  Use({{2, 250, 2, 0}, {2, 250, 3, 0}, {2, 260, 4, 0}}, record + 10);
  const std::string a = Packed("a", "Hello\r", "SEEN-BY: 250/1\r", 250, 2);
  StartQueuedMessage(run);
  Mark({0});
  Queue("a");
  EndQueuedMessage(run);
  // Starting the next message draws the line: what was queued before it may be written at a
  // checkpoint, what follows may not.
  StartQueuedMessage(run);
  run.journal.beforeCheckpoint(run);  // the copies of "a", before the message in hand
  EXPECT_EQ(Messages("OUT/00fa0002.OUT"), a);
  EndQueuedMessage(run);

  StartQueuedMessage(run);
  Mark({0});
  Queue("b");
  Mark({1});
  Queue("b");  // the store grows for its second copy: nothing is written
  EXPECT_FALSE(dir.exists("OUT/00fa0003.OUT"));
  // Two queue calls make two records, even for the same text, as they may differ in trailer.
  EXPECT_EQ(run.queue.index.size(), 2u);
  // Before a checkpoint of the toss journal: only copies of earlier messages
  // are written, and there are none.
  run.journal.beforeCheckpoint(run);
  EXPECT_FALSE(dir.exists("OUT/00fa0003.OUT"));
  EXPECT_EQ(Messages("OUT/00fa0002.OUT"), a);
  EndQueuedMessage(run);

  StartQueuedMessage(run);
  Mark({2});
  Queue("c", "Hi\r");  // room is made: both copies of "b" are written
  EXPECT_EQ(Messages("OUT/00fa0002.OUT"), a + Packed("b", "Hello\r", "SEEN-BY: 250/1\r", 250, 2));
  EXPECT_EQ(Messages("OUT/00fa0003.OUT"), Packed("b", "Hello\r", "SEEN-BY: 250/1\r", 250, 3));
  // At this point the store holds just "c", the message in hand, so the checkpoint has nothing to
  // write.
  run.journal.beforeCheckpoint(run);
  EXPECT_FALSE(dir.exists("OUT/01040004.OUT"));
  EndQueuedMessage(run);
  FlushPacketQueue(run);
  EXPECT_EQ(Messages("OUT/01040004.OUT"), Packed("c", "Hi\r", "SEEN-BY: 250/1\r", 260, 4));
  // The growth was temporary: once the queue has been emptied the store has its set size again.
  EXPECT_EQ(run.exportStore.size(), record + 10);
}

TEST_F(PacketQueue, ACheckpointWritesTheCopiesQueuedBeforeTheMessageInHand) {
  StartQueuedMessage(run);
  Mark({0});
  Queue("a");
  EndQueuedMessage(run);
  StartQueuedMessage(run);
  Mark({1});
  Queue("b");
  run.journal.beforeCheckpoint(run);
  EXPECT_EQ(Messages("OUT/00fa0002.OUT"), Packed("a", "Hello\r", "SEEN-BY: 250/1\r", 250, 2));
  EXPECT_FALSE(dir.exists("OUT/00fa0003.OUT"));
  // The checkpoint took out "a" and left "b", so a partial flush must keep the remaining record
  // usable for the next one.
  ASSERT_EQ(run.queue.index.size(), 1u);
  EndQueuedMessage(run);
  FlushPacketQueue(run);
  EXPECT_EQ(Messages("OUT/00fa0003.OUT"), Packed("b", "Hello\r", "SEEN-BY: 250/1\r", 250, 3));
  // "a" is in its packet once, which shows that the last flush did not write it again.
  EXPECT_EQ(Messages("OUT/00fa0002.OUT"), Packed("a", "Hello\r", "SEEN-BY: 250/1\r", 250, 2));
}

TEST_F(PacketQueue, AnExistingPacketIsAppendedOverItsEndMark) {
  // A header of 58 bytes, a message of 4 and the end mark. The new message starts at byte 62,
  // where the end mark was, and a new mark follows it. The filler header must come through
  // unchanged.
  const std::string old = std::string(58, 'h') + std::string("old\0", 4) + kEnd;
  dir.writeFile("OUT/00fa0002.OUT", old);
  Mark({0});
  Queue("new");
  FlushPacketQueue(run);
  // The packet is closed before the file is compared as a whole.
  CloseOpenPackets(run);
  EXPECT_EQ(dir.readFile("OUT/00fa0002.OUT"),
            std::string(58, 'h') + std::string("old\0", 4) +
                Packed("new", "Hello\r", "SEEN-BY: 250/1\r", 250, 2) + kEnd);
}

TEST_F(PacketQueue, ElevenDestinationsReuseSlotZeroAndReopenItsPacket) {
  NodeList destinations;
  for (int16_t node = 1; node <= 11; ++node) destinations.push_back({2, 300, node, 0});
  Use(destinations, 32767);
  Mark({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  Queue("first");
  FlushPacketQueue(run);
  // The mask is still set from before, so this message goes to the same eleven packets, and each
  // must hold both messages in order.
  Queue("second");
  FlushPacketQueue(run);
  CloseOpenPackets(run);
  for (int16_t node = 1; node <= 11; ++node) {
    SCOPED_TRACE(node);
    EXPECT_EQ(Messages(Format("OUT/012c%04x.OUT", node)),
              Packed("first", "Hello\r", "SEEN-BY: 250/1\r", 300, node) +
                  Packed("second", "Hello\r", "SEEN-BY: 250/1\r", 300, node));
  }
}

TEST_F(PacketQueue, AnEmptyFlushWritesNothing) {
  FlushPacketQueue(run);
  EXPECT_EQ(host.console(), "");
  EXPECT_TRUE(dir.listNames("OUT").empty());
}

TEST_F(PacketQueue, ALocalScanEndsTheFlushWithALineFeed) {
  // The console text is otherwise that of an ordinary flush, which has no line feed at its end.
  run.queue.scanningLocal = true;
  Mark({0});
  Queue("a");
  FlushPacketQueue(run);
  EXPECT_EQ(host.console(), "\n\rSending: (2:250/2)          \n");
}

TEST_F(PacketQueue, APacketThatCannotBeCreatedLosesOnlyItsOwnMessages) {
  // The failing destination is in the middle of the table. As a flush runs from the last entry to
  // the first, one packet is written before the failure and one after it.
  Use({{2, 250, 2, 0}, {3, 30, 4, 0}, {2, 250, 3, 0}}, 32767);
  dir.writeFile("OUT.003", "a file");  // the zone directory is a file
  Mark({0, 1, 2});
  Queue("a");
  FlushPacketQueue(run);
  EXPECT_EQ(Messages("OUT/00fa0002.OUT"), Packed("a", "Hello\r", "SEEN-BY: 250/1\r", 250, 2));
  EXPECT_EQ(Messages("OUT/00fa0003.OUT"), Packed("a", "Hello\r", "SEEN-BY: 250/1\r", 250, 3));
  EXPECT_EQ(dir.readFile("OUT.003"), "a file");
  const std::string log = logText();
  EXPECT_NE(log.find("C:\\OUT.003\\001e0004.OUT; "), std::string::npos) << log;
  EXPECT_NE(log.find("!Error: Can't seem to create .OUT file; "), std::string::npos) << log;
  // The copy that could not be written is dropped with the rest and not kept for another try.
  EXPECT_TRUE(run.queue.index.empty());
}

TEST_F(PacketQueue, AnOutboundDirectoryThatRefusesNewFilesGivesNoPacket) {
  host.failCreate("OUT/");  // as a read-only directory
  Mark({0});
  Queue("a");
  FlushPacketQueue(run);
  EXPECT_TRUE(dir.listNames("OUT").empty());
  EXPECT_NE(logText().find("!Error: Can't seem to create .OUT file; "), std::string::npos);
  EXPECT_NE(host.console().find("Can't seem to create .OUT file"), std::string::npos);
}

TEST_F(PacketQueue, AMissingOutboundDirectoryIsMade) {
  // Nothing in the test creates this directory, so the packet can exist just if the flush made it.
  run.cfg.outbound = {OutboundArea{"C:\\NEWOUT", 2, {}}};
  Mark({0});
  Queue("a");
  FlushPacketQueue(run);
  EXPECT_EQ(Messages("NEWOUT/00fa0002.OUT"), Packed("a", "Hello\r", "SEEN-BY: 250/1\r", 250, 2));
}

TEST_F(PacketQueue, AShortWriteOfTheMessagesStopsTheRunAsDiskFull) {
  Mark({0});
  Queue("a", std::string(3000, 'b'));
  // The limit of 1000 bytes lies beyond the 58 of the header and within the message of more than
  // 3000, so it is the write of the messages that falls short.
  host.shortWriteAfter(1000, "00fa0002.OUT");
  // The exit is seen from a child process: status 3, with the message on its error output.
  EXPECT_EXIT(FlushPacketQueue(run), ::testing::ExitedWithCode(3), "is the disk full");
}

TEST_F(PacketQueue, BreakCheckingIsRestoredAfterQueueing) {
  Mark({0});
  // Switched on beforehand, so a call that turned it off and did not put it back would show.
  host.setBreakChecking(true);
  Queue("a");
  EXPECT_TRUE(host.breakChecking());
}

}  // namespace
}  // namespace ek
