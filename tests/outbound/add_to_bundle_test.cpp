/*
 * Runs AddToBundle against a scratch node and checks four outcomes: the returned code, the bundle,
 * the packet file and the lines written to console and log. A case first sets run.cfg.packers and,
 * where it matters, run.cfg.swap, and then calls add(), which passes the fixture's packet on. Some
 * tests start installed archivers and read the bundle back with outside tools. Others put a
 * scripted archiver into the host, so that the argument list and the effect on the bundle are
 * under the test's control. Tests that loop over cases share one node, so leftovers that would
 * affect the next case are cleared first.
 */
#include "outbound/add_to_bundle.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include "outbound/bundle_fixture.h"

namespace ek {
namespace {

using ek_test::ProgramInstalled;
using ek_test::ToolOutput;
using ek_test::ZipMembers;

class AddToBundleTest : public BundleTest {
 protected:
  AddToBundleTest() {
    // 58 + 300 + 2 bytes make 360, the "360b" that the console and log lines are compared with.
    packet = std::string(58, '\x02') + std::string(300, 'm') + std::string(2, '\0');
    dir.writeFile("WORK/12345678.PKT", packet);
  }
  // Returns what AddToBundle returned. The size passed on is that of `packet`, whatever file
  // packetName names, so a second packet file should hold the same bytes if the logged size is to
  // be right.
  int add(const std::string& packetName = "12345678.PKT", const NetAddress& to = kLink,
          const std::string& original = "") {
    // The bundle goes in as a DOS path, while bundle() gives the host path of the same file. Drive
    // C is mapped to the scratch directory, so both lead to one place.
    return AddToBundle(run, "C:\\OUT\\0000fff6.MO0", packetName, to, static_cast<uint32_t>(packet.size()), {},
                       original);
  }
  std::string bundle() const { return dir.path("OUT/0000fff6.MO0"); }
  // An archiver that runs nothing and ends with 0 after `work` did to the
  // bundle (its next-to-last argument) what the case needs.
  void fakeArchiver(std::function<void(const std::string& bundle)> work) {
    // The handler is kept by the host and runs at a later spawn, so it holds its own copy of
    // `work`.
    host.onSpawn([work](const std::vector<std::string>& argv) {
      work(argv[argv.size() - 2]);
      return ChildResult{0, 0};
    });
  }
  // One that adds the packet's name to the bundle.
  void growingArchiver() {
    // Every spawn lengthens the bundle by six bytes. A scripted archiver that left the bundle as
    // it was would have its 0 refused, and add() would not return 0.
    fakeArchiver([this](const std::string& path) { host.open(path, OpenMode::Append)->writeAll("member"); });
  }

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
    // 0 starts the archiver directly, 0x207 goes through the interpreter.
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
    // Without this the arj cases would meet the zip archive of the same name left by the case
    // before, and a repeated packer would update its old bundle instead of making one.
    host.remove(bundle());
    host.clearConsole();
    run.cfg.packers = {c.packer};
    run.cfg.swap = c.swap;

    EXPECT_EQ(add(), 0);
    EXPECT_EQ(dir.readFile("WORK/12345678.PKT"), packet);
    if (c.packer.program == "zip") {
      EXPECT_EQ(ZipMembers(bundle()), std::vector<std::string>{"12345678.PKT"});
      // unzip -p writes just the member's bytes, so they can be compared for equality.
      EXPECT_EQ(ToolOutput("/", {"unzip", "-p", bundle(), "12345678.PKT"}), packet);
    } else {
      // The output of arj may hold text of its own around the member, so the packet is searched
      // for within it.
      EXPECT_EQ(ToolOutput("/", {"arj", "p", "-y", bundle(), "12345678.PKT"}).find(packet) !=
                    std::string::npos,
                true);
    }
    // The console was cleared for this case, so the whole text can be compared. It names the
    // bundle by its DOS path, although the archiver is handed the host path.
    EXPECT_EQ(host.console(), "Using: '" + c.packer.program + "'\nAdding 12345678.PKT (360b) to archive " +
                                  "C:\\OUT\\0000fff6.MO0...\n");
  }
  // The log is not cleared between cases. This looks for the line a zip case left among those of
  // all four.
  EXPECT_NE(log().find("> Packing for 2:250/20 zip 12345678.PKT (360b) to C:\\OUT\\0000fff6.MO0\r\n"),
            std::string::npos)
      << log();
}

// A bundle that exists already changes when a real archiver adds to it, so
// its 0 is taken.
TEST_F(AddToBundleTest, SecondPacketJoinsTheBundle) {
  ASSERT_TRUE(ProgramInstalled("zip", "zip"));
  ASSERT_TRUE(ProgramInstalled("unzip", "unzip"));
  ASSERT_TRUE(ProgramInstalled("arj", "arj"));
  ASSERT_TRUE(ProgramInstalled("arc", "arc"));
  struct Case {
    PackerDef packer;
    std::vector<std::string> list;  // lists the members of the bundle named after it
  };
  const Case cases[] = {
      {{"zip", "zip", "-j -q"}, {"unzip", "-Z1"}},
      {{"arj", "arj", "a -y -e"}, {"arj", "l"}},
      {{"arc", "arc", "a"}, {"arc", "l"}},
  };
  // Same bytes under another name: the listing can tell the two members apart, and the size that
  // add() passes stays right.
  dir.writeFile("WORK/12345679.PKT", packet);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.packer.program);
    // Removed once per packer, before the first packet only. The second add() must find the bundle
    // the first one made.
    host.remove(bundle());
    run.cfg.packers = {c.packer};
    EXPECT_EQ(add(), 0);
    EXPECT_EQ(add("12345679.PKT"), 0);
    // The listing commands take the bundle as their last argument, so its path is appended to a
    // copy of the case's words.
    std::vector<std::string> list = c.list;
    list.push_back(bundle());
    const std::string members = ToolOutput("/", list);
    EXPECT_NE(members.find("12345678.PKT"), std::string::npos) << members;
    EXPECT_NE(members.find("12345679.PKT"), std::string::npos) << members;
  }
}

TEST_F(AddToBundleTest, FirstPackLineOfTheNodeChoosesTheArchiver) {
  run.cfg.packers = {PackerDef{"zip", "zip", "-j -q"}, PackerDef{"arj", "arj", "a -e"},
                     PackerDef{"lha", "lha", "a"}};
  // Entries are tried in order, and their number counts packers from 0. For 2:250/20 the first
  // entry names another node, the second matches with 1 and gives arj, and the third, which would
  // give lha, is not reached.
  run.cfg.packEntries = {PackEntry{2, {{2, 250, 30, 0}}}, PackEntry{1, {{2, 250, 20, 0}}},
                         PackEntry{2, {{2, 250, 20, 0}}}};
  growingArchiver();
  EXPECT_EQ(add(), 0);
  EXPECT_EQ(add("12345678.PKT", {2, 250, 40, 0}), 0);  // no pack line: the first packer
  EXPECT_EQ(add("12345678.PKT", {1, 250, 20, 0}), 0);  // zones are compared
  ASSERT_EQ(host.spawned().size(), 3u);
  // "a -e" becomes two arguments, followed by the bundle's host path and the packet. A bare packet
  // name is passed unchanged, which works because the current directory is C:\WORK.
  EXPECT_EQ(host.spawned()[0],
            (std::vector<std::string>{"arj", "a", "-e", bundle(), "12345678.PKT"}));
  EXPECT_EQ(host.spawned()[1][0], "zip");
  EXPECT_EQ(host.spawned()[2][0], "zip");
}

TEST_F(AddToBundleTest, ArgumentTextIsSplitIntoAtMostSixteenWords) {
  std::string words;
  // Two blanks stand before each word, so this also shows that a run of blanks makes no empty
  // argument.
  for (int i = 1; i <= 17; ++i) words += "  w" + std::to_string(i);
  run.cfg.packers = {PackerDef{"zip", "C:\\WORK\\TOOLS\\ZIP", words}};
  growingArchiver();
  EXPECT_EQ(add("C:\\WORK\\12345678.PKT"), 0);
  ASSERT_EQ(host.spawned().size(), 1u);
  const std::vector<std::string>& argv = host.spawned()[0];
  // The program, 16 words, the bundle and the packet make 19. The seventeenth word, w17, is
  // dropped, and the bundle follows w16 directly.
  ASSERT_EQ(argv.size(), 19u);
  // A program given as a DOS path is started by its host path.
  EXPECT_EQ(argv[0], dir.path("WORK/TOOLS/ZIP"));
  EXPECT_EQ(argv[16], "w16");
  EXPECT_EQ(argv[17], bundle());
  EXPECT_EQ(argv[18], dir.path("WORK/12345678.PKT"));  // a path: handed over as the host path
}

// Names that hold shell characters reach the archiver as one argument each,
// through the interpreter too.
TEST_F(AddToBundleTest, NamesWithShellCharactersStayOneArgument) {
  ASSERT_TRUE(ProgramInstalled("zip", "zip"));
  // Holds blanks, a quote, a semicolon and two forms of command substitution. If a shell expanded
  // either of them, touch would make a file named HIT in the current directory, which is what the
  // last check looks for.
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
  // The code is printed in decimal and as 32-bit hex, so -1 shows as 0xffffffff. A missing program
  // gives -1 when started directly but 512 through the interpreter, while the 1 of `false` is the
  // same both ways.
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
    // 87654321.PKT is never written, so zip finds nothing to store and ends with 12.
    const std::string name = std::string(c.label) == "packet missing" ? "87654321.PKT" : "12345678.PKT";
    EXPECT_NE(add(name), 0);
    const std::string console = host.console();
    // Compares the end of the console text. The std::min keeps the start at 0 when the console is
    // shorter than the expected line; otherwise the unsigned subtraction would wrap and substr
    // would throw.
    EXPECT_EQ(console.substr(console.size() - std::min(console.size(), c.console.size())), c.console)
        << console;
    EXPECT_EQ(dir.readFile("WORK/12345678.PKT"), packet);
    EXPECT_FALSE(dir.exists("OUT/0000fff6.MO0"));
  }
  // Failures reach the console when it is quiet, too.
  run.log.verbose = false;
  // Cleared so that the text can be compared whole: the "Using" and "Adding" lines are gone and
  // only the return code is left.
  host.clearConsole();
  run.cfg.packers = {PackerDef{"false", "false", ""}};
  run.cfg.swap = 0;
  // The archiver's own exit code comes back as the result.
  EXPECT_EQ(add(), 1);
  EXPECT_EQ(host.console(), "return code = 1 (0x1)\n");
}

// An archiver's 0 is taken only when the bundle's bytes show a change; the
// real archivers and the whole PACK run are in routing_e2e_test.
TEST_F(AddToBundleTest, ArchiverEndingWithZeroMustChangeTheBundle) {
  // The blank after \x04 ends the escape. Without it the "a" would be read as another hex digit.
  const std::string before = "PK\x03\x04 an archive of one member";
  struct Case {
    const char* what;
    bool bundleBefore;
    std::function<void(FaultHost&, const std::string&)> work;
    const char* logged;  // nullptr: stored
  };
  // Makes a scripted archiver that replaces the bundle's content with `bytes`. They are captured
  // by value because the inner function outlives this call.
  auto write = [](const std::string& bytes) {
    return [bytes](FaultHost& h, const std::string& path) { h.open(path, OpenMode::Create)->writeAll(bytes); };
  };
  std::string sameSize = before;
  // Only the last byte differs, so comparing sizes would not notice the change.
  sameSize.back() = '!';
  // The first three cases count as stored, the others as nothing stored. In the last one the fault
  // is set inside the archiver's work, so the bundle can still be read before the run and fails
  // only afterwards.
  const Case cases[] = {
      {"made", false, write("PK"), nullptr},
      {"grown", true, write(before + "more"), nullptr},
      {"other bytes of the same size", true, write(sameSize), nullptr},
      {"none made", false, [](FaultHost&, const std::string&) {}, "!Error: 'zip' made no archive C:\\OUT\\0000fff6.MO0\r\n"},
      {"made empty", false, write(""), "!Error: 'zip' left archive C:\\OUT\\0000fff6.MO0 empty\r\n"},
      {"left alone", true, [](FaultHost&, const std::string&) {}, "!Error: 'zip' left archive C:\\OUT\\0000fff6.MO0 unchanged\r\n"},
      {"rewritten the same", true, write(before), " unchanged\r\n"},
      {"emptied", true, write(""), " empty\r\n"},
      {"removed", true, [](FaultHost& h, const std::string& path) { h.remove(path); }, " made no archive "},
      {"unreadable afterwards", true, [](FaultHost& h, const std::string&) { h.failOpen("0000fff6.MO0", EACCES); },
       "!Error: Can't read archive C:\\OUT\\0000fff6.MO0 after 'zip'; "},
  };
  // Compared with the digest taken before, or with a file of the bytes
  // before (the bundle itself, when the archiver works on a copy).
  for (const bool withOriginal : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (withOriginal ? ", against the original" : ", against the digest"));
      // The open fault set by the last case would otherwise last into the second round, against
      // the original.
      host.clearFaults();
      host.remove(bundle());
      host.remove(dir.path("WORK/ORIGINAL"));
      if (c.bundleBefore) dir.writeFile("OUT/0000fff6.MO0", before);
      // For a bundle that is new, the path of the original is still passed but names no file. The
      // "made" case must count as stored even so.
      if (c.bundleBefore && withOriginal) dir.writeFile("WORK/ORIGINAL", before);
      fakeArchiver([this, &c](const std::string& path) { c.work(host, path); });
      host.clearConsole();
      // The log grows over the cases, so only the text added after this point is looked at.
      const size_t logBefore = log().size();

      const int result = add("12345678.PKT", kLink, withOriginal ? dir.path("WORK/ORIGINAL") : "");
      const std::string logged = log().substr(logBefore);
      if (c.logged == nullptr) {
        EXPECT_EQ(result, 0);
        EXPECT_EQ(logged.find("!Error"), std::string::npos) << logged;
      } else {
        // A result of its own, since the archiver's exit code was 0 and would read as success. For
        // the same reason no "return code" line may appear.
        EXPECT_EQ(result, kArchiverStoredNothing);
        EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
        EXPECT_EQ(host.console().find("return code"), std::string::npos) << host.console();
      }
      EXPECT_EQ(dir.readFile("WORK/12345678.PKT"), packet);
    }
  }
}

}  // namespace
}  // namespace ek
