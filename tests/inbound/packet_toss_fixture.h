// A scratch node for the tosser's unit tests: drive C mapped to a scratch
// directory, addresses, netmail, bad-message and duplicate directories, an
// areas file with three areas and the duplicate database open.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "driver/load_files.h"
#include "log/log.h"
#include "run/run_state.h"
#include "dupes/dupe_database.h"
#include "inbound/packet_tosser.h"
#include "msgbase/msg_header.h"
#include "support/fault_host.h"
#include "support/packet_builder.h"
#include "support/scratch_dir.h"

namespace ek {

struct StoredFile {
  // Left undecoded when the file is shorter than a header.
  MsgHeader header;
  std::string text;  // up to its NUL
  std::string bytes;
};

// The constructor fills in the configuration and writes the areas file; SetUp then loads it, since
// ASSERT macros cannot be used in a constructor. Tests change run.cfg afterwards, just before they
// toss.
class PacketTossTest : public ::testing::Test {
 protected:
  static constexpr NetAddress kUs{2, 250, 10, 0};
  static constexpr NetAddress kLink{2, 250, 20, 0};
  // Not one of our addresses, so mail for it is in transit.
  static constexpr NetAddress kStranger{2, 250, 99, 0};

  PacketTossTest() : run(host) {
    host.mapDrive('C', dir.path());
    // A fixed clock, which tests meet again as "15 Mar 24  12:30:40" and in arrival dates. The 5
    // is the weekday, Friday.
    host.setNow(LocalTime{2024, 3, 15, 12, 30, 40, 5, 0});
    for (const char* d : {"IN", "NETMAIL", "BAD", "DUPES", "ECHO/A", "ECHO/B"}) dir.makeDir(d);
    Config& cfg = run.cfg;
    cfg.mainAddress = kUs;
    cfg.akas = {kUs};
    cfg.primaryZone = 2;
    cfg.netmailDir = "C:\\NETMAIL";
    cfg.messageDirs = {"C:\\NETMAIL", "C:\\BAD"};
    cfg.lastBadMsgs = "C:\\BAD";
    cfg.saveDupesDir = "C:\\DUPES";
    cfg.dupeHistoryFile = "C:\\RIVAZID.DAT";
    run.outbound.packJournal = dir.path("EKPACK.JNL");
    run.opt.runMode = kModeToss;
    run.opt.areasFileName = "C:\\AREAS.BBS";
    run.messageBuffer.assign(kMessageBufferSize, '\0');
    // AREA.A comes first and is therefore areas.table[0]. ECHO/GONE is never created, so that
    // GONE.AREA has no directory.
    dir.writeFile("AREAS.BBS",
                  "Test origin\r\n"
                  "C:\\ECHO\\A AREA.A 2:250/20\r\n"
                  "C:\\ECHO\\B AREA.B 2:250/20 2:250/30\r\n"
                  "#C:\\ECHO\\P PASS.AREA 2:250/20\r\n"
                  "C:\\ECHO\\GONE GONE.AREA 2:250/20\r\n");
  }

  void SetUp() override {
    LoadAreasFile(run);
    LoadDupeDatabase(run);
    ASSERT_TRUE(OpenStatusLog(run.log, "C:\\EK.LOG"));
  }

  ek_test::PacketBuilder fromLink() const { return ek_test::PacketBuilder(kLink, kUs); }

  void put(const std::string& name, const std::string& bytes) { dir.writeFile("IN/" + name, bytes); }
  int toss(const std::string& name) { return TossPacket(run, "C:\\IN", name); }
  // Overwrites TEST.PKT on every call. TossPacket does not delete a tossed packet;
  // TossPacketDirectory does.
  int tossBytes(const std::string& bytes) {
    put("TEST.PKT", bytes);
    return toss("TEST.PKT");
  }

  std::string log() const { return dir.readFile("EK.LOG"); }

  // Message files of a directory in numeric order, an area's 1.MSG (the high
  // water mark) left out.
  std::vector<std::string> messages(const std::string& rel) const {
    std::vector<std::string> names = dir.listNames(rel);
    // The match is exact: tossed files end in ".Msg", so a real first message, "1.Msg", stays in
    // the list.
    names.erase(std::remove(names.begin(), names.end(), "1.MSG"), names.end());
    // stoul reads the leading digits, so 10.Msg sorts after 9.Msg. It throws on a name that starts
    // with anything else.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
      return std::stoul(a) < std::stoul(b);
    });
    return names;
  }
  StoredFile stored(const std::string& rel) const {
    StoredFile f;
    f.bytes = dir.readFile(rel);
    EXPECT_GE(f.bytes.size(), kMsgHeaderSize) << rel;
    // EXPECT_GE does not stop the function, so this return keeps the decoder from reading past a
    // short file.
    if (f.bytes.size() < kMsgHeaderSize) return f;
    DecodeMsgHeader(reinterpret_cast<const uint8_t*>(f.bytes.data()), f.header);
    f.text = std::string(f.bytes.c_str() + kMsgHeaderSize);
    return f;
  }
  // The text of the single message of a directory.
  std::string onlyText(const std::string& rel) const {
    std::vector<std::string> names = messages(rel);
    EXPECT_EQ(names.size(), 1u) << rel;
    return names.empty() ? std::string() : stored(rel + "/" + names[0]).text;
  }

  // The order matters: run is built from host, and members are destroyed in reverse, so run goes
  // before the host it refers to.
  ScratchDir dir;
  FaultHost host;
  RunState run;
};

}  // namespace ek
