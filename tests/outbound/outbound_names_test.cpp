/*
 * Checks how a node address becomes names on disk: the outbound directory, the packet, flow and
 * request files, the renamed form LeftName gives and the busy flag path. The name tests need
 * nothing but literals and a Config filled in by the test. The last test works on real files,
 * because PreferExistingFlavour chooses by what the directory holds; each call there starts from
 * the path the one before it left.
 */
#include "outbound/outbound_names.h"

#include <gtest/gtest.h>

#include "config/config.h"
#include "outbound/outbound_fixture.h"

namespace ek {
namespace {

TEST(OutboundNames, DirectoryByPatternElseTheLastArea) {
  Config cfg;
  // The number after the path is the area's own zone, which uses the bare directory; another zone
  // adds its three hex digits, so zone 2 in the zone 1 area gives .002. The pattern {3,
  // kAllNumbers, 0, 0} takes 3:999/1 although its node field is 0.
  cfg.outbound = {
      OutboundArea{"C:\\Out", 2, {}},                                        // no patterns
      OutboundArea{"C:\\Fido", 1, {{2, 250, kAllNumbers, 0}, {3, kAllNumbers, 0, 0}}},
      OutboundArea{"C:\\Other", 2, {{2, 260, 7, 0}}},
      OutboundArea{"C:\\Last", 1, {}},
  };
  struct Case {
    int16_t zone, net, node;
    const char* directory;
  };
  const Case cases[] = {
      {2, 250, 9, "C:\\Fido.002"},     // net pattern, other zone
      {3, 999, 1, "C:\\Fido.003"},     // all nets of zone 3
      {2, 260, 7, "C:\\Other"},        // exact node, same zone
      {2, 260, 8, "C:\\Last.002"},     // no match: the last area
      {1, 260, 7, "C:\\Last"},         // zone of the last area
      {10, 1, 1, "C:\\Last.00a"},      // three lowercase hex digits
      {4095, 1, 1, "C:\\Last.fff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.zone << ":" << c.net << "/" << c.node);
    EXPECT_EQ(OutboundDirectory(cfg, c.zone, c.net, c.node), c.directory);
  }
}

TEST(OutboundNames, FileNamesOfTheTable) {
  EXPECT_EQ(NodeBaseName(0x00A1, 0x000F), "00a1000f");
  EXPECT_EQ(PacketFileName(0x00A1, 0x000F, 'F'), "00a1000f.OUT");
  EXPECT_EQ(PacketFileName(0x00A1, 0x000F, 'C'), "00a1000f.CUT");
  EXPECT_EQ(PacketFileName(0x00A1, 0x000F, 'H'), "00a1000f.HUT");
  EXPECT_EQ(PacketFileName(0x00A1, 0x000F, 'D'), "00a1000f.DUT");
  EXPECT_EQ(FlowFileName(0x00A1, 0x000F, 'F'), "00a1000f.FLO");
  EXPECT_EQ(FlowFileName(0x00A1, 0x000F, 'C'), "00a1000f.CLO");
  EXPECT_EQ(FlowFileName(0x00A1, 0x000F, 'H'), "00a1000f.HLO");
  EXPECT_EQ(FlowFileName(0x00A1, 0x000F, 'D'), "00a1000f.DLO");
  EXPECT_EQ(RequestFileName(0x00A1, 0x000F), "00a1000f.REQ");
  EXPECT_EQ(PacketFileName(0x00A1, 0, 'F'), "00a10000.OUT");
  // Net and node are signed here but must print as unsigned 16-bit words: -1 gives ffff, not a
  // sign or ffffffff.
  EXPECT_EQ(NodeBaseName(-1, 0x7FFF), "ffff7fff");
  EXPECT_EQ(NodeBaseName(0x1B2C, static_cast<int16_t>(0xD3E4)), "1b2cd3e4");

  Config cfg;
  cfg.outbound = {OutboundArea{"C:\\Out", 2, {}}};
  EXPECT_EQ(OutboundFilePath(cfg, PathForm::kDos, {1, 0x10, 0x20, 0}, "00100020.OUT"),
            "C:\\Out.001\\00100020.OUT");
  cfg.outbound = {OutboundArea{"/srv/node/out", 2, {}}};
  EXPECT_EQ(OutboundFilePath(cfg, PathForm::kPosix, {1, 0x10, 0x20, 0}, "00100020.OUT"),
            "/srv/node/out.001/00100020.OUT");
}

TEST(OutboundNames, LeftNameBothWays) {
  struct Case {
    const char* name;
    const char* left;
  };
  // The new extension is N, then the first and last letters of the old one: FLO becomes NFO, OUT
  // becomes NOT. The dropped middle letter follows from the last one, L before O and U before T,
  // so the change can be reversed.
  const Case cases[] = {
      {"00a1000f.FLO", "00a1000f.NFO"}, {"00a1000f.CLO", "00a1000f.NCO"},
      {"00a1000f.HLO", "00a1000f.NHO"}, {"00a1000f.DLO", "00a1000f.NDO"},
      {"00a1000f.OUT", "00a1000f.NOT"}, {"00a1000f.CUT", "00a1000f.NCT"},
      {"00a1000f.HUT", "00a1000f.NHT"}, {"C:\\Out\\00a1000f.DUT", "C:\\Out\\00a1000f.NDT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LeftName(c.name), c.left);
    EXPECT_EQ(UnleftName(c.left), c.name);
  }
  EXPECT_EQ(LeftName("README"), "README");
  EXPECT_EQ(UnleftName("x.NO"), "x.NO");
}

TEST(OutboundNames, BusyFlagPathNeedsTheFlagsDirectory) {
  Config cfg;
  EXPECT_EQ(BusyFlagPath(cfg, PathForm::kDos, 2, 0xA1, 0xF), "");
  cfg.flagsDir = "C:\\Flags";
  // The zone becomes the extension, 10 as 00a, so equal net and node numbers in two zones do not
  // share a flag.
  EXPECT_EQ(BusyFlagPath(cfg, PathForm::kDos, 10, 0xA1, 0xF), "C:\\Flags\\00a1000f.00a");
  cfg.flagsDir = "/srv/flags";
  EXPECT_EQ(BusyFlagPath(cfg, PathForm::kPosix, 10, 0xA1, 0xF), "/srv/flags/00a1000f.00a");
}

class PreferExisting : public OutboundTest {};

TEST_F(PreferExisting, TakesTheFirstFlavourThatExists) {
  std::string path = "C:\\OUT\\00fa0002.OUT";
  PreferExistingFlavour(host, path);
  EXPECT_EQ(path, "C:\\OUT\\00fa0002.OUT");  // none exists: as it was

  dir.writeFile("OUT/00fa0002.DUT", "d");
  dir.writeFile("OUT/00fa0002.HUT", "h");
  PreferExistingFlavour(host, path);
  EXPECT_EQ(path, "C:\\OUT\\00fa0002.HUT");  // hold is tried before direct

  dir.writeFile("OUT/00fa0002.CUT", "c");
  // path now names a .HUT that exists, yet crash wins: the present name does not end the search.
  PreferExistingFlavour(host, path);
  EXPECT_EQ(path, "C:\\OUT\\00fa0002.CUT");
}

}  // namespace
}  // namespace ek
