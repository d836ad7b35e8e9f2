#include "outbound/add_to_bundle.h"

#include <gtest/gtest.h>

#include "outbound/bundle_fixture.h"

namespace ek {
namespace {

using ek_test::ProgramInstalled;
using ek_test::ToolOutput;
using ek_test::ZipMembers;

class AddToBundleTest : public BundleTest {
 protected:
  AddToBundleTest() {
    packet = std::string(58, '\x02') + std::string(300, 'm') + std::string(2, '\0');
    dir.writeFile("WORK/12345678.PKT", packet);
  }
  int add(const std::string& packetName = "12345678.PKT", const NetAddress& to = kLink) {
    return AddToBundle(run, "C:\\OUT\\0000fff6.MO0", packetName, to,
                       static_cast<uint32_t>(packet.size()));
  }
  std::string bundle() const { return dir.path("OUT/0000fff6.MO0"); }

  std::string packet;
};

// zip and arj, started directly and through the interpreter: the packet is
// stored under its bare name and the packet file is left to the caller.
TEST_F(AddToBundleTest, RealArchiversStoreThePacket) {
  ASSERT_TRUE(ProgramInstalled("zip", "zip"));
  ASSERT_TRUE(ProgramInstalled("unzip", "unzip"));
  ASSERT_TRUE(ProgramInstalled("arj", "arj"));
  struct Case {
    PackerDef packer;
    uint16_t swap;
  };
  const Case cases[] = {
      {{"zip", "zip", "-j -q"}, 0},
      {{"zip", "zip", "-j -q"}, 0x207},
      {{"arj", "arj", "a -y -e"}, 0},
      {{"arj", "arj", "a -y -e"}, 0x207},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.packer.program + " swap " + std::to_string(c.swap));
    host.remove(bundle());
    host.clearConsole();
    run.cfg.packers = {c.packer};
    run.cfg.swap = c.swap;

    EXPECT_EQ(add(), 0);
    EXPECT_EQ(dir.readFile("WORK/12345678.PKT"), packet);
    if (c.packer.program == "zip") {
      EXPECT_EQ(ZipMembers(bundle()), std::vector<std::string>{"12345678.PKT"});
      EXPECT_EQ(ToolOutput("/", {"unzip", "-p", bundle(), "12345678.PKT"}), packet);
    } else {
      EXPECT_EQ(ToolOutput("/", {"arj", "p", "-y", bundle(), "12345678.PKT"}).find(packet) !=
                    std::string::npos,
                true);
    }
    EXPECT_EQ(host.console(), "Using: '" + c.packer.program + "'\nAdding 12345678.PKT (360b) to archive " +
                                  "C:\\OUT\\0000fff6.MO0...\n");
  }
  EXPECT_NE(log().find("> Packing for 2:250/20 zip 12345678.PKT (360b) to C:\\OUT\\0000fff6.MO0\r\n"),
            std::string::npos)
      << log();
}

TEST_F(AddToBundleTest, SecondPacketJoinsTheBundle) {
  ASSERT_TRUE(ProgramInstalled("zip", "zip"));
  dir.writeFile("WORK/12345679.PKT", packet);
  EXPECT_EQ(add(), 0);
  EXPECT_EQ(add("12345679.PKT"), 0);
  EXPECT_EQ(ZipMembers(bundle()), (std::vector<std::string>{"12345678.PKT", "12345679.PKT"}));
}

TEST_F(AddToBundleTest, FirstPackLineOfTheNodeChoosesTheArchiver) {
  run.cfg.packers = {PackerDef{"zip", "zip", "-j -q"}, PackerDef{"arj", "arj", "a -e"},
                     PackerDef{"lha", "lha", "a"}};
  run.cfg.packEntries = {PackEntry{2, {{2, 250, 30, 0}}}, PackEntry{1, {{2, 250, 20, 0}}},
                         PackEntry{2, {{2, 250, 20, 0}}}};
  host.onSpawn([](const std::vector<std::string>&) { return ChildResult{0, 0}; });
  EXPECT_EQ(add(), 0);
  EXPECT_EQ(add("12345678.PKT", {2, 250, 40, 0}), 0);  // no pack line: the first packer
  EXPECT_EQ(add("12345678.PKT", {1, 250, 20, 0}), 0);  // zones are compared
  ASSERT_EQ(host.spawned().size(), 3u);
  EXPECT_EQ(host.spawned()[0],
            (std::vector<std::string>{"arj", "a", "-e", bundle(), "12345678.PKT"}));
  EXPECT_EQ(host.spawned()[1][0], "zip");
  EXPECT_EQ(host.spawned()[2][0], "zip");
}

TEST_F(AddToBundleTest, ArgumentTextIsSplitIntoAtMostSixteenWords) {
  std::string words;
  for (int i = 1; i <= 17; ++i) words += "  w" + std::to_string(i);
  run.cfg.packers = {PackerDef{"zip", "C:\\WORK\\TOOLS\\ZIP", words}};
  host.onSpawn([](const std::vector<std::string>&) { return ChildResult{0, 0}; });
  EXPECT_EQ(add("C:\\WORK\\12345678.PKT"), 0);
  ASSERT_EQ(host.spawned().size(), 1u);
  const std::vector<std::string>& argv = host.spawned()[0];
  ASSERT_EQ(argv.size(), 19u);
  EXPECT_EQ(argv[0], dir.path("WORK/TOOLS/ZIP"));
  EXPECT_EQ(argv[16], "w16");
  EXPECT_EQ(argv[17], bundle());
  EXPECT_EQ(argv[18], dir.path("WORK/12345678.PKT"));  // a path: handed over as the host path
}

// Names that hold shell characters reach the archiver as one argument each,
// through the interpreter too.
TEST_F(AddToBundleTest, NamesWithShellCharactersStayOneArgument) {
  ASSERT_TRUE(ProgramInstalled("zip", "zip"));
  const std::string name = "it's $(touch HIT) `touch HIT`;x.pkt";
  dir.writeFile("WORK/" + name, packet);
  for (uint16_t swap : {uint16_t{0}, uint16_t{0x207}}) {
    SCOPED_TRACE(swap);
    host.remove(bundle());
    run.cfg.swap = swap;
    EXPECT_EQ(add(name), 0);
    EXPECT_EQ(ZipMembers(bundle()), std::vector<std::string>{name});
    EXPECT_FALSE(dir.exists("WORK/HIT"));
  }
}

TEST_F(AddToBundleTest, ArchiverThatFailsOrIsMissing) {
  struct Case {
    const char* label;
    PackerDef packer;
    uint16_t swap;
    std::string console;  // its last line
  };
  const Case cases[] = {
      {"fails", {"false", "false", ""}, 0, "return code = 1 (0x1)\n"},
      {"fails through the interpreter", {"false", "false", ""}, 0x207, "return code = 1 (0x1)\n"},
      {"missing", {"none", "no-such-archiver", "a"}, 0, "return code = -1 (0xffffffff)\n"},
      {"missing, interpreter", {"none", "no-such-archiver", "a"}, 0x207, "return code = 512 (0x200)\n"},
      {"packet missing", {"zip", "zip", "-j -q"}, 0, "return code = 12 (0xc)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    host.clearConsole();
    run.cfg.packers = {c.packer};
    run.cfg.swap = c.swap;
    const std::string name = std::string(c.label) == "packet missing" ? "87654321.PKT" : "12345678.PKT";
    EXPECT_NE(add(name), 0);
    const std::string console = host.console();
    EXPECT_EQ(console.substr(console.size() - std::min(console.size(), c.console.size())), c.console)
        << console;
    EXPECT_EQ(dir.readFile("WORK/12345678.PKT"), packet);
    EXPECT_FALSE(dir.exists("OUT/0000fff6.MO0"));
  }
  // Failures reach the console when it is quiet, too.
  run.log.verbose = false;
  host.clearConsole();
  run.cfg.packers = {PackerDef{"false", "false", ""}};
  run.cfg.swap = 0;
  EXPECT_EQ(add(), 1);
  EXPECT_EQ(host.console(), "return code = 1 (0x1)\n");
}

}  // namespace
}  // namespace ek
