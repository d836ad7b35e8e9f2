/*
 * Runs UnpackArchive on real, damaged and made-up bundles and checks its result, its output and
 * the processes it starts. Each test writes bundles below a scratch directory and sets up run.cfg,
 * where swap chooses between starting the unpacker directly (0) and through the shell (0x207).
 * Real archivers extract into the current directory, work, where the packets are compared with the
 * originals; the tests of command choice and arguments answer the start with a faked child.
 * Results are 0 for success, -1 when no command fits and -2 when the file is not usable as an
 * archive.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "config/config.h"
#include "run/run_state.h"
#include "inbound/bundle_test_support.h"
#include "inbound/bundles.h"
#include "support/fault_host.h"
#include "support/scratch_dir.h"

namespace ek {
namespace {

using test::ArcHeader;
using test::LhaArchive;
using test::RunTool;

// The length is given because the text holds NULs, at which a plain C string would end.
const std::string kZipHead("PK\x03\x04\x14\0\0\0\0\0", 10);

// A node whose current directory is an empty work directory, with a directory for bundles and two
// packets to pack. No unpacker is configured, so a test adds those it needs.
class UnpackArchiveTest : public ::testing::Test {
 protected:
  UnpackArchiveTest() : run(host) {
    scratch.makeDir("work");
    scratch.makeDir("in");
    scratch.makeDir("src");
    host.changeDirectory(scratch.path("work"));
    // Without COMSPEC the shell is /bin/sh, as ArgumentVectorAndCommandTail expects, whatever the
    // machine's environment says.
    host.setEnv("COMSPEC", std::nullopt);
    OpenStatusLog(run.log, scratch.path("ek.log"));
    // Two packets with distinct bytes; the second compresses well.
    packetA = std::string("\x0a\x00\x14\x00", 4) + std::string(120, 'A') + "end of A";
    packetB = std::string(600, 'b') + "plain text that compresses";
    scratch.writeFile("src/0a1b2c3d.pkt", packetA);
    scratch.writeFile("src/0a1b2c3e.pkt", packetB);
  }

  void addUnpacker(int type, int level, const std::string& name, const std::string& command) {
    // Entries are appended, so the order of calls is the configuration order on which
    // ArcLevelChoice depends.
    run.cfg.unpack[type].push_back(UnpackCommand{level, name, command});
  }
  std::string logText() { return scratch.readFile("ek.log"); }
  // Empties the work directory.
  void clearWork() {
    for (const std::string& name : scratch.listNames("work")) host.remove(scratch.path("work/" + name));
  }
  bool packetsCameOut() {
    return scratch.readFile("work/0a1b2c3d.pkt") == packetA &&
           scratch.readFile("work/0a1b2c3e.pkt") == packetB;
  }

  // run is built from host, so host must be declared before it.
  ScratchDir scratch;
  FaultHost host;
  RunState run;
  std::string packetA, packetB;
};

// Each archiver of the node, building its archive and unpacking it through
// both ways of starting the unpacker.
TEST_F(UnpackArchiveTest, RealArchiversExtractIntoTheCurrentDirectory) {
  const std::vector<std::string> packets = {"0a1b2c3d.pkt", "0a1b2c3e.pkt"};
  auto tool = [&](std::vector<std::string> argv) {
    argv.insert(argv.end(), packets.begin(), packets.end());
    return [this, argv](const std::string& archive) {
      std::vector<std::string> full = argv;
      // The archive goes in third place: {"arj", "a", "-y"} becomes arj a bundle.arj -y and the
      // packet names. The command given to tool therefore needs at least two words.
      full.insert(full.begin() + 2, archive);
      return RunTool(scratch.path("src"), full) == 0;
    };
  };
  // The packets are stored uncompressed behind the members given. The filler of the lha case comes
  // first because its -lh5- method makes the bundle an LHA one; with -lh0- in front it counts as
  // LHARC.
  auto written = [&](std::vector<test::LhaMember> members) {
    members.push_back({packets[0], packetA});
    members.push_back({packets[1], packetB});
    return [this, members](const std::string& archive) {
      scratch.writeFile("src/" + archive, LhaArchive(members));
      return true;
    };
  };
  struct Case {
    const char* label;
    int type;
    std::function<bool(const std::string&)> make;  // makes src/<archive>
    std::string extension;  // the archivers want 8.3 names of their own kind
    std::string program, command, using_;
  };
  const std::vector<Case> cases = {
      {"zip", kArcZip, tool({"zip", "-q"}), "zip", "unzip", "-o -j -qq %s", "  (ZIP); using 'unzip'..."},
      {"arj", kArcArj, tool({"arj", "a", "-y"}), "arj", "arj", "e -y %s", "  (ARJ); using 'arj'..."},
      {"arc", kArcArc, tool({"arc", "a"}), "arc", "arc", "xo %s", "  (ARC) Compression: 8; using 'arc'..."},
      {"nomarch", kArcArc, tool({"arc", "a"}), "arc", "nomarch", "%s", "  (ARC) Compression: 8; using 'nomarch'..."},
      {"lharc", kArcLharc, written({}), "lzh", "lhasa", "xfi %s", "  (LHARC); using 'lhasa'..."},
      {"lha", kArcLha, written({{"filler.txt", std::string(40, 'f'), "-lh5-"}}), "lzh", "lhasa", "xfi %s",
       "  (LHA); using 'lhasa'..."},
  };
  for (const Case& c : cases) {
    for (uint16_t swap : {uint16_t{0}, uint16_t{0x207}}) {
      SCOPED_TRACE(std::string(c.label) + " swap " + std::to_string(swap));
      ASSERT_TRUE(test::ToolInstalled(c.program));
      // Entries left from the previous round would stand first in the list and could be chosen
      // instead.
      for (auto& entries : run.cfg.unpack) entries.clear();
      // Level 11 covers the method 8 that arc uses here; a level below the archive's method would
      // leave no command.
      addUnpacker(c.type, 11, c.program, c.command);
      run.cfg.swap = swap;
      std::string archive = "bundle." + c.extension;
      ASSERT_TRUE(c.make(archive));
      std::string bundle = scratch.path("in/0000000a.mo0");
      // Moving the archive away makes the next round build a new one instead of adding to an old
      // bundle.arc or bundle.zip. The .mo0 name also leaves the type to be told from the contents.
      ASSERT_TRUE(host.rename(scratch.path("src/" + archive), bundle));
      // Packets left by the last round would otherwise pass for extracted ones.
      clearWork();
      host.clearConsole();

      EXPECT_EQ(UnpackArchive(run, bundle), 0);
      EXPECT_TRUE(packetsCameOut());
      EXPECT_NE(host.console().find("Determining packing method..." + c.using_), std::string::npos)
          << host.console();
      EXPECT_EQ(host.console().find("ret = "), std::string::npos);
      host.remove(bundle);
    }
  }
}

TEST_F(UnpackArchiveTest, BundlesThatAreNotArchives) {
  // A ZIP command is present, so the 28-byte case, which begins like a ZIP file, fails because of
  // its size and not for want of a command.
  addUnpacker(kArcZip, 0, "unzip", "-o %s");
  const std::string bundle = scratch.path("in/0000000a.mo0");
  struct Case {
    const char* label;
    std::optional<std::string> bytes;  // nullopt: no file
    std::string logged;
  };
  const std::vector<Case> cases = {
      {"unknown type", std::string(64, 'x'), "!File '" + bundle + "' is an unknown archive type\r\n"},
      {"28 bytes", kZipHead + std::string(18, '\0'), ""},
      {"missing", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    host.remove(bundle);
    // A new log for each case makes logText() hold that case's entries alone.
    host.remove(scratch.path("ek.log"));
    OpenStatusLog(run.log, scratch.path("ek.log"));
    if (c.bytes) scratch.writeFile("in/0000000a.mo0", *c.bytes);
    EXPECT_EQ(UnpackArchive(run, bundle), -2);
    EXPECT_EQ(logText(), c.logged);
  }
  EXPECT_TRUE(host.spawned().empty());
}

TEST_F(UnpackArchiveTest, NoCommandForTheType) {
  const std::string bundle = scratch.path("in/0000000a.mo0");
  struct Case {
    std::string head;
    const char* name;
  };
  std::string zoo(29, ' ');
  // The ZOO mark lies at offset 20, while the other heads are recognized by their first bytes.
  zoo.replace(20, 4, "\xDC\xA7\xC4\xFD");
  const std::vector<Case> cases = {
      {kZipHead, "ZIP"},
      {"  -lh0-", "LHARC"},
      {"  -lh5-", "LHA"},
      {"\x60\xEA", "ARJ"},
      {zoo, "ZOO"},
  };
  for (const Case& c : cases) {
    host.remove(scratch.path("ek.log"));
    OpenStatusLog(run.log, scratch.path("ek.log"));
    std::string bytes = c.head;
    // Padding to 64 bytes keeps these bundles clear of the size limit that gives -2.
    bytes.resize(64, ' ');
    scratch.writeFile("in/0000000a.mo0", bytes);
    EXPECT_EQ(UnpackArchive(run, bundle), -1) << c.name;
    EXPECT_EQ(logText(), "!No command to unpack " + std::string(c.name) + " archive '" + bundle + "'\r\n");
  }
  EXPECT_TRUE(host.spawned().empty());
}

// The first arc_unpack entry, in configuration order, whose level reaches
// the highest method of the archive.
TEST_F(UnpackArchiveTest, ArcLevelChoice) {
  // Method 9 goes to "high" (11) because that entry stands before "later" (9), although 9 would be
  // the closer fit.
  addUnpacker(kArcArc, 3, "low", "x %s");
  addUnpacker(kArcArc, 8, "mid", "x %s");
  addUnpacker(kArcArc, 11, "high", "x %s");
  addUnpacker(kArcArc, 9, "later", "x %s");
  host.onSpawn([](const std::vector<std::string>&) { return ChildResult{0, 0}; });
  const std::string end("\x1A\0", 2);
  const std::string bundle = scratch.path("in/0000000a.mo0");
  struct Case {
    std::vector<uint8_t> methods;
    std::string chosen;  // empty: none
  };
  const std::vector<Case> cases = {
      {{2}, "low"}, {{3, 2}, "low"}, {{2, 8}, "mid"}, {{9}, "high"}, {{11, 1}, "high"}, {{12}, ""},
  };
  for (const Case& c : cases) {
    std::string archive;
    // The header promises 4 bytes and "data" supplies them, so the next header lies where a walk
    // over the members expects it.
    for (uint8_t method : c.methods) archive += ArcHeader(method, "X.PKT", 4) + "data";
    scratch.writeFile("in/0000000a.mo0", archive + end);
    host.clearConsole();
    // spawned() keeps the starts of earlier cases, so a new one is told by the count.
    size_t spawnedBefore = host.spawned().size();
    int result = UnpackArchive(run, bundle);
    int highest = *std::max_element(c.methods.begin(), c.methods.end());
    if (c.chosen.empty()) {
      EXPECT_EQ(result, -1);
      EXPECT_EQ(host.spawned().size(), spawnedBefore);
      EXPECT_NE(host.console().find("Unknown packing method in archive '" + bundle + "'"), std::string::npos);
    } else {
      EXPECT_EQ(result, 0);
      ASSERT_EQ(host.spawned().size(), spawnedBefore + 1);
      EXPECT_EQ(host.spawned().back()[0], c.chosen);
      EXPECT_NE(host.console().find("  (ARC) Compression: " + std::to_string(highest) + "; using '" +
                                    c.chosen + "'...\n"),
                std::string::npos);
    }
  }
}

TEST_F(UnpackArchiveTest, ArgumentVectorAndCommandTail) {
  scratch.writeFile("bin/fake", "#!/bin/sh\nexit 0\n");
  ::chmod(scratch.path("bin/fake").c_str(), 0755);
  host.setEnv("PATH", scratch.path("bin"));
  host.onSpawn([](const std::vector<std::string>&) { return ChildResult{0, 0}; });
  const std::string bundle = scratch.path("in/it's a;$(x).mo0");
  scratch.writeFile("in/it's a;$(x).mo0", kZipHead + std::string(40, '\0'));

  // The doubled space and the %s inside a word test the splitting: a direct start yields no empty
  // argument, and the whole bundle name, blanks included, goes into one argument.
  addUnpacker(kArcZip, 0, "fake", "-o  -d x%sy %s");
  EXPECT_EQ(UnpackArchive(run, bundle), 0);
  EXPECT_EQ(host.spawned().back(),
            (std::vector<std::string>{"fake", "-o", "-d", "x" + bundle + "y", bundle}));

  run.cfg.swap = 0x207;
  EXPECT_EQ(UnpackArchive(run, bundle), 0);
  // The shell gets the command text as configured, doubled space included, with each name in
  // single quotes. A quote in the name becomes '\'', which closes the string, adds a literal quote
  // and opens the string again.
  const std::string quoted = "'" + scratch.path("in/it'\\''s a;$(x).mo0") + "'";
  EXPECT_EQ(host.spawned().back(),
            (std::vector<std::string>{"/bin/sh", "-c",
                                      "'" + scratch.path("bin/fake") + "' -o  -d x" + quoted + "y " + quoted}));
}

TEST_F(UnpackArchiveTest, AtMostTwentyArgumentsWithTheProgram) {
  host.onSpawn([](const std::vector<std::string>&) { return ChildResult{0, 0}; });
  scratch.writeFile("in/0000000a.mo0", kZipHead + std::string(40, '\0'));
  std::string command;
  for (int i = 0; i < 30; ++i) command += " w" + std::to_string(i);
  addUnpacker(kArcZip, 0, "unzip", command);
  EXPECT_EQ(UnpackArchive(run, scratch.path("in/0000000a.mo0")), 0);
  // The program and 19 words, w0 to w18; w19 to w29 are dropped without an error.
  ASSERT_EQ(host.spawned().back().size(), 20u);
  EXPECT_EQ(host.spawned().back()[19], "w18");
}

TEST_F(UnpackArchiveTest, ArchiverMissingOrFailing) {
  ASSERT_EQ(RunTool(scratch.path("src"), {"zip", "-q", "good.zip", "0a1b2c3d.pkt", "0a1b2c3e.pkt"}), 0);
  std::string good = scratch.readFile("src/good.zip");
  const std::string bundle = scratch.path("in/0000000a.mo0");
  struct Case {
    const char* label;
    std::string bytes;
    std::string program;
    uint16_t swap;
    std::string ret;  // the "ret = " line
  };
  // Half a ZIP file still has its head, so it is recognized and the unpacker runs and fails. Its
  // exit code is not fixed here, so those rows ask just for the start of the "ret = " line.
  const std::vector<Case> cases = {
      {"missing, swap 0", good, "no-such-unzip", 0, "ret = -1 (0xffffffff)\n"},
      {"missing, swap", good, "no-such-unzip", 0x207, "ret = 512 (0x200)\n"},
      {"truncated, swap 0", good.substr(0, good.size() / 2), "unzip", 0, "ret = "},
      {"truncated, swap", good.substr(0, good.size() / 2), "unzip", 0x207, "ret = "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    for (auto& entries : run.cfg.unpack) entries.clear();
    addUnpacker(kArcZip, 0, c.program, "-o -j -qq %s");
    run.cfg.swap = c.swap;
    scratch.writeFile("in/0000000a.mo0", c.bytes);
    host.clearConsole();
    EXPECT_NE(UnpackArchive(run, bundle), 0);
    EXPECT_NE(host.console().find(c.ret), std::string::npos) << host.console();
  }
}

// Names from other nodes never become part of a command.
TEST_F(UnpackArchiveTest, ShellMetacharactersInTheName) {
  ASSERT_EQ(RunTool(scratch.path("src"), {"zip", "-q", "good.zip", "0a1b2c3d.pkt", "0a1b2c3e.pkt"}), 0);
  const std::string good = scratch.readFile("src/good.zip");
  addUnpacker(kArcZip, 0, "unzip", "-o -j -qq %s");
  const std::vector<std::string> names = {
      "a b.mo0", "it's.mo0", "x;touch pwned;.mo0", "$(touch pwned).mo0", "`touch pwned`.mo0",
      "\"q\" 'q'.mo0", "'$(touch pwned)'.mo0", "a|touch pwned.mo0",
  };
  for (uint16_t swap : {uint16_t{0}, uint16_t{0x207}}) {
    run.cfg.swap = swap;
    for (const std::string& name : names) {
      SCOPED_TRACE(name + " swap " + std::to_string(swap));
      scratch.writeFile("in/" + name, good);
      clearWork();
      EXPECT_EQ(UnpackArchive(run, scratch.path("in/" + name)), 0);
      EXPECT_TRUE(packetsCameOut());
      // work is the current directory, so a $(touch pwned) that reached a shell unquoted would
      // leave its file there.
      EXPECT_FALSE(scratch.exists("work/pwned"));
      host.remove(scratch.path("in/" + name));
    }
  }
}

}  // namespace
}  // namespace ek
