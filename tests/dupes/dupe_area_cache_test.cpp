// The records of recently active areas stay in memory between area
// switches, and so do the high water marks of the areas visited. What
// reaches the duplicate file and the 1.MSG files must be what writing each
// record and mark back at every switch gives: the same bytes after every
// packet, at the end, and after a full disk stops the toss in the middle of
// a packet.
#include "dupes/dupe_area.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "driver/load_files.h"
#include "dupes/dupe_database.h"
#include "dupes/dupe_file_format.h"
#include "inbound/packet_tosser.h"
#include "log/log.h"
#include "msgbase/high_water_mark.h"
#include "msgbase/msg_header.h"
#include "run/area_records.h"
#include "run/run_state.h"
#include "support/fault_host.h"
#include "support/packet_builder.h"
#include "support/scratch_dir.h"

namespace ek {
namespace {

constexpr NetAddress kUs{2, 250, 10, 0};
constexpr NetAddress kLink{2, 250, 20, 0};
constexpr int kAreas = 7;
// Small records keep the file of 2048 records small; rings of 8 keys wrap.
constexpr uint16_t kKeys = 8;

// A duplicate file whose header already names `records` areas (none of
// ours), so that new areas take the last free slots and then overlay 2047.
std::string SeededDupeFile(uint16_t records) {
  DupeFileHeader header;
  header.recordSize = DupeRecordSizeFor(kKeys);
  header.recordCount = records;
  for (uint16_t i = 0; i < records; ++i) header.areaKeys[i] = static_cast<uint16_t>(0x8000 + i);
  std::array<uint8_t, kDupeHeaderSize> bytes{};
  EncodeDupeHeader(header, bytes);
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// One scratch node tossing with a given record cache size (0: every kept
// record is written at once, as at each switch before the cache existed),
// TOSS alone or, with `tossScan`, TOSS SCAN, whose marks are kept in memory
// unless `writeMarks` (then every moved mark is written at each switch).
struct Node {
  explicit Node(size_t cacheRecords, uint16_t seededRecords = 2045, bool tossScan = false,
                bool writeMarks = false)
      : run(host) {
    host.mapDrive('C', dir.path());
    host.setNow(LocalTime{2024, 3, 15, 12, 30, 40, 5, 0});
    std::string areas = "Origin\r\n";
    for (const char* d : {"IN", "NETMAIL", "BAD", "OUT"}) dir.makeDir(d);
    for (int i = 0; i < kAreas; ++i) {
      dir.makeDir("ECHO/A" + std::to_string(i));
      areas += "C:\\ECHO\\A" + std::to_string(i) + " AREA." + std::to_string(i) + " 2:250/20\r\n";
    }
    if (tossScan) {
      // Local messages above the marks, which the scan before the first
      // toss into an area exports, in every other area; a 1.MSG in some.
      for (int i = 0; i < kAreas; i += 2) {
        const std::string area = "ECHO/A" + std::to_string(i);
        for (int m = 2; m <= 3; ++m) dir.writeFile(area + "/" + std::to_string(m) + ".MSG", LocalMessage(i, m));
        if (i % 4 == 0) dir.writeFile(area + "/1.MSG", BuildHighWaterMarkFile(host.now(), false, 1, 0));
      }
    }
    dir.writeFile("AREAS.BBS", areas);
    dir.writeFile("RIVAZID.DAT", SeededDupeFile(seededRecords));
    Config& cfg = run.cfg;
    cfg.mainAddress = kUs;
    cfg.akas = {kUs};
    cfg.primaryZone = 2;
    cfg.netmailDir = "C:\\NETMAIL";
    cfg.messageDirs = {"C:\\NETMAIL", "C:\\BAD"};
    cfg.lastBadMsgs = "C:\\BAD";
    cfg.dupeHistoryFile = "C:\\RIVAZID.DAT";
    cfg.dupes = kKeys;
    cfg.outbound = {OutboundArea{"C:\\OUT", 2, {}}};
    run.opt.runMode = tossScan ? kModeTossScan : kModeToss;
    run.opt.areasFileName = "C:\\AREAS.BBS";
    run.messageBuffer.assign(kMessageBufferSize, '\0');
    run.log.verbose = false;
    LoadAreasFile(run);
    LoadDupeDatabase(run);
    run.dupes.cache.capacity = cacheRecords;
    run.keptMarks.writeThrough = writeMarks;
  }

  static std::string LocalMessage(int area, int number) {
    MsgHeader h;
    SetField(h.from, "Sysop");
    SetField(h.to, "All");
    SetField(h.subject, "Local " + std::to_string(area) + "/" + std::to_string(number));
    SetField(h.date, "15 Mar 24  12:00:0" + std::to_string(number));
    h.attribute = kMsgLocal;
    uint8_t bytes[kMsgHeaderSize];
    EncodeMsgHeader(h, bytes);
    return std::string(reinterpret_cast<const char*>(bytes), kMsgHeaderSize) + "Local text\r" + '\0';
  }

  int toss(const std::string& name, const std::string& bytes) {
    dir.writeFile("IN/" + name, bytes);
    return TossPacket(run, "C:\\IN", name);
  }
  std::string dupeFile() const { return dir.readFile("RIVAZID.DAT"); }
  // Every area's 1.MSG, "-" for a missing one.
  std::string markFiles() const {
    std::string all;
    for (int i = 0; i < kAreas; ++i) {
      const std::string path = "ECHO/A" + std::to_string(i) + "/1.MSG";
      all += (dir.exists(path) ? dir.readFile(path) : "-") + "|";
    }
    return all;
  }

  ScratchDir dir;
  FaultHost host;
  RunState run;
};

// Messages round-robin over the areas; `first` numbers the bodies, so that
// a packet starting where an earlier one started repeats its messages.
std::string MixedPacket(int first, int count) {
  ek_test::PacketBuilder packet(kLink, kUs);
  for (int i = first; i < first + count; ++i) {
    packet.echomail("AREA." + std::to_string(i % kAreas), "Subject " + std::to_string(i),
                    "Body of message " + std::to_string(i));
  }
  return packet.bytes();
}

std::vector<std::unique_ptr<Node>> Nodes() {
  std::vector<std::unique_ptr<Node>> nodes;
  for (size_t capacity : {size_t{0}, size_t{2}, size_t{256}}) nodes.push_back(std::make_unique<Node>(capacity));
  return nodes;
}

// The nodes of the TOSS SCAN tests: the first writes every record and mark
// at each switch, the others keep them in memory.
std::vector<std::unique_ptr<Node>> TossScanNodes() {
  std::vector<std::unique_ptr<Node>> nodes;
  nodes.push_back(std::make_unique<Node>(0, 2045, true, true));
  for (size_t capacity : {size_t{2}, size_t{256}}) nodes.push_back(std::make_unique<Node>(capacity, 2045, true));
  return nodes;
}

void ExpectSameDupeFiles(const std::vector<std::unique_ptr<Node>>& nodes) {
  const std::string reference = nodes[0]->dupeFile();
  const std::string marks = nodes[0]->markFiles();
  for (size_t n = 1; n < nodes.size(); ++n) {
    EXPECT_TRUE(nodes[n]->dupeFile() == reference) << "cache of " << nodes[n]->run.dupes.cache.capacity;
    EXPECT_TRUE(nodes[n]->markFiles() == marks) << "marks, cache of " << nodes[n]->run.dupes.cache.capacity;
  }
}

// What the packets of the tests below toss: new areas, the overlay of record
// 2047, duplicates within and across packets, and an area that comes back
// after others pushed it out.
void TossPacketsAndCompare(std::vector<std::unique_ptr<Node>>& nodes) {
  const std::vector<std::pair<int, int>> packets = {{0, 40}, {20, 40}, {0, 10}, {100, 3}};
  for (size_t p = 0; p < packets.size(); ++p) {
    std::string name = "0000000" + std::to_string(p) + ".PKT";
    for (auto& node : nodes) {
      EXPECT_EQ(node->toss(name, MixedPacket(packets[p].first, packets[p].second)), kTossOk);
    }
    SCOPED_TRACE(p);
    ExpectSameDupeFiles(nodes);
  }
  for (auto& node : nodes) {
    SaveHighWaterMark(node->run);
    CloseDupeDatabase(node->run);
  }
  ExpectSameDupeFiles(nodes);
}

TEST(DupeAreaCache, FileBytesEqualSavingAtEverySwitchAfterEachPacketAndAtTheEnd) {
  std::vector<std::unique_ptr<Node>> nodes = Nodes();
  TossPacketsAndCompare(nodes);
  // The test is only worth something if records really were kept and
  // overlaid: the header is full and names our areas in its last slots.
  std::string bytes = nodes[0]->dupeFile();
  std::array<uint8_t, kDupeHeaderSize> head{};
  std::copy(bytes.begin(), bytes.begin() + kDupeHeaderSize, head.begin());
  DupeFileHeader header = DecodeDupeHeader(head);
  EXPECT_EQ(header.recordCount, kDupeMaxAreas);
  EXPECT_GT(bytes.size(), kDupeHeaderSize + 2047u * header.recordSize);
}

TEST(DupeAreaCache, TossScanMarksAndRecordsEqualSavingAtEverySwitch) {
  std::vector<std::unique_ptr<Node>> nodes = TossScanNodes();
  TossPacketsAndCompare(nodes);
  // Worth something only if marks moved in memory and reached the disk:
  // every area has a 1.MSG now, above the messages tossed into it.
  const std::string marks = nodes[1]->markFiles();
  EXPECT_EQ(marks.find("-|"), std::string::npos) << marks;
  MsgHeader mark;
  std::string first = nodes[1]->dir.readFile("ECHO/A0/1.MSG");
  ASSERT_EQ(first.size(), kHighWaterMarkFileSize);
  DecodeMsgHeader(reinterpret_cast<const uint8_t*>(first.data()), mark);
  EXPECT_GT(mark.replyTo, 3);
}

TEST(DupeAreaCache, TossScanFullDiskInTheMiddleOfAPacketLeavesTheSameBytes) {
  std::vector<std::unique_ptr<Node>> nodes = TossScanNodes();
  for (auto& node : nodes) ASSERT_EQ(node->toss("00000001.PKT", MixedPacket(0, 30)), kTossOk);
  for (auto& node : nodes) {
    // The message files fill the disk; 1.MSG is spelt in capitals.
    node->host.shortWriteAfter(4000, ".Msg");
    EXPECT_EXIT(node->toss("00000002.PKT", MixedPacket(30, 40)), ::testing::ExitedWithCode(3), "");
  }
  ExpectSameDupeFiles(nodes);
}

TEST(DupeAreaCache, FullDiskInTheMiddleOfAPacketLeavesTheSameBytes) {
  std::vector<std::unique_ptr<Node>> nodes = Nodes();
  for (auto& node : nodes) ASSERT_EQ(node->toss("00000001.PKT", MixedPacket(0, 30)), kTossOk);
  for (auto& node : nodes) {
    node->host.shortWriteAfter(4000, "/ECHO/");
    EXPECT_EXIT(node->toss("00000002.PKT", MixedPacket(30, 40)), ::testing::ExitedWithCode(3), "");
  }
  ExpectSameDupeFiles(nodes);
}

TEST(DupeAreaCache, ARecordPushedOutOfMemoryIsWrittenAndReadBack) {
  Node node(1, 0);
  ASSERT_EQ(node.toss("00000001.PKT", MixedPacket(0, 14)), kTossOk);
  // Every message again: all duplicates, although no record stayed in memory.
  ASSERT_EQ(node.toss("00000002.PKT", MixedPacket(0, 14)), kTossOk);
  int dupes = 0;
  for (const AreaEntry& area : node.run.areas.table) dupes += area.dupes;
  EXPECT_EQ(dupes, 14);
}

}  // namespace
}  // namespace ek
