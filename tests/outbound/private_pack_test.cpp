#include "outbound/private_pack.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>

#include "outbound/bundle_fixture.h"

namespace ek {
namespace {

using ek_test::ProgramInstalled;
using ek_test::ToolOutput;
using ek_test::ZipMembers;

// Packets lie in C:\IN; a rename failing with EXDEV from there stands for
// an inbound or outbound on another file system than the bundle.
class PrivatePackTest : public BundleTest {
 protected:
  PrivatePackTest() { dir.makeDir("IN"); }

  static std::string Packet(char fill) { return std::string(58, '\x02') + std::string(300, fill) + std::string(2, '\0'); }
  PackOutcome add(const std::string& packetName = "00fa0014.OUT") {
    return AddPacketInPrivate(run, "C:\\IN\\" + packetName, "C:\\OUT\\0000fff6.MO0", kLink);
  }
  std::string bundle() const { return dir.path("OUT/0000fff6.MO0"); }
  // Nothing of the addition is left in hand.
  void expectNothingLeft() const {
    EXPECT_FALSE(dir.exists("OUT/EKPACK.TMP"));
    EXPECT_FALSE(dir.exists("EKPACK.JNL"));
  }
};

// Across file systems the packet is copied, and the run ends exactly as
// when it was renamed: the same log and console lines (the member name
// aside), the packet in the bundle once, gone from its place.
TEST_F(PrivatePackTest, APacketOnAnotherFileSystemIsStoredAsARenamedOneIs) {
  ASSERT_TRUE(ProgramInstalled("zip", "zip"));
  ASSERT_TRUE(ProgramInstalled("unzip", "unzip"));
  std::string texts[2];
  for (const bool crossDevice : {false, true}) {
    SCOPED_TRACE(crossDevice ? "another file system" : "the same file system");
    const std::string packet = Packet(crossDevice ? 'x' : 's');
    dir.writeFile("IN/00fa0014.OUT", packet);
    if (crossDevice) host.failRename("/IN/", EXDEV);
    const size_t logBefore = log().size();
    host.clearConsole();

    EXPECT_EQ(add(), PackOutcome::Stored);
    EXPECT_FALSE(dir.exists("IN/00fa0014.OUT"));
    const std::vector<std::string> members = ZipMembers(bundle());
    ASSERT_EQ(members.size(), crossDevice ? 2u : 1u);
    const std::string& member = members.back();
    EXPECT_EQ(ToolOutput("/", {"unzip", "-p", bundle(), member}), packet);
    expectNothingLeft();

    std::string text = log().substr(logBefore) + host.console();
    for (size_t at; (at = text.find(member)) != std::string::npos;) text.replace(at, member.size(), "MEMBER");
    texts[crossDevice] = text;
  }
  EXPECT_NE(texts[0].find("Adding MEMBER (360b) to archive C:\\OUT\\0000fff6.MO0"), std::string::npos) << texts[0];
  EXPECT_EQ(texts[1], texts[0]);
}

// Whatever stops a copied packet's addition, the packet stays at its place
// as it was, never also in the bundle, and the bundle as it was.
TEST_F(PrivatePackTest, ACopiedPacketThatIsNotStoredStaysAtItsPlace) {
  ASSERT_TRUE(ProgramInstalled("zip", "zip"));
  struct Case {
    const char* what;
    PackerDef packer;
    const char* removeFault;
    const char* createFault;
    PackOutcome outcome;
    const char* logged;
    bool bundleBefore = true;
  };
  const Case cases[] = {
      {"the archiver fails", {"", "false", ""}, nullptr, nullptr, PackOutcome::Failed, "Packing for 2:250/20 false"},
      {"the archiver makes no bundle", {"", "true", ""}, nullptr, nullptr, PackOutcome::Failed, "made no", false},
      {"the archiver leaves the bundle as it was", {"", "true", ""}, nullptr, nullptr, PackOutcome::Failed,
       "left archive C:\\OUT\\0000fff6.MO0 unchanged"},
      {"the packet cannot be deleted", {"zip", "zip", "-j -q"}, "/IN/", nullptr, PackOutcome::Failed,
       "Can't delete"},
      {"the packet cannot be copied", {"zip", "zip", "-j -q"}, nullptr, ".PKT", PackOutcome::NotStarted,
       "Can't copy 'C:\\IN\\00fa0014.OUT'"},
  };
  dir.writeFile("IN/00fa001e.OUT", Packet('b'));
  ASSERT_EQ(add("00fa001e.OUT"), PackOutcome::Stored);
  const std::string bundleBefore = dir.readFile("OUT/0000fff6.MO0");
  const std::string packet = Packet('p');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host.clearFaults();
    ::unlink(bundle().c_str());
    if (c.bundleBefore) dir.writeFile("OUT/0000fff6.MO0", bundleBefore);
    dir.writeFile("IN/00fa0014.OUT", packet);
    run.cfg.packers = {c.packer};
    host.failRename("/IN/", EXDEV);
    if (c.removeFault != nullptr) host.failRemove(c.removeFault);
    if (c.createFault != nullptr) host.failCreate(c.createFault);
    const size_t logBefore = log().size();

    EXPECT_EQ(add(), c.outcome);
    EXPECT_EQ(dir.readFile("IN/00fa0014.OUT"), packet);
    EXPECT_EQ(dir.exists("OUT/0000fff6.MO0"), c.bundleBefore);
    if (c.bundleBefore) {
      EXPECT_EQ(dir.readFile("OUT/0000fff6.MO0"), bundleBefore);
    }
    EXPECT_NE(log().substr(logBefore).find(c.logged), std::string::npos) << log().substr(logBefore);
    expectNothingLeft();
  }
}

// Only the cross-device error is met by a copy: any other failed rename
// keeps the packet where it is, logged.
TEST_F(PrivatePackTest, AnotherRenameFailureIsNotMetByACopy) {
  const std::string packet = Packet('p');
  dir.writeFile("IN/00fa0014.OUT", packet);
  host.failRename("/IN/", EACCES);
  EXPECT_EQ(add(), PackOutcome::NotStarted);
  EXPECT_EQ(dir.readFile("IN/00fa0014.OUT"), packet);
  EXPECT_NE(log().find("!Error: Can't rename 'C:\\IN\\00fa0014.OUT'"), std::string::npos) << log();
  EXPECT_FALSE(dir.exists("OUT/0000fff6.MO0"));
  EXPECT_TRUE(host.spawned().empty());
  expectNothingLeft();
}

}  // namespace
}  // namespace ek
