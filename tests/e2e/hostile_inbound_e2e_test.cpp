// Inbound files and settings from outside, end to end: links, odd file
// kinds and names in the inbound, bundles that carry more than packets,
// names and numbers that run out, a drive letter nobody mapped.
#include <sys/stat.h>
#include <csignal>
#include <chrono>
#include <unistd.h>

#include "base/format.h"
#include "e2e/toss_node.h"
#include "inbound/bundle_test_support.h"
#include "platform/posix_host.h"

namespace ek {
namespace {

using namespace e2e;

// A status log on a drive without EK_DRIVE_Z is no file at the host root.
TEST_F(TossNode, UnmappedDriveIsNoDirectory) {
  const std::string probe = "ek-unmapped-" + std::to_string(::getpid()) + ".log";
  dir.writeFile("Ek.Cfg", "status_log Z:\\" + probe + "\n" + dir.readFile("Ek.Cfg").substr(18));
  packet("00000001.PKT", PacketBuilder(kLink, kUs).message(Echo("NET_DEV", "one")).bytes(), 5);
  EkResult r = run({"TOSS"});
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_NE(::access(("/" + probe).c_str(), F_OK), 0);
  EXPECT_TRUE(Contains(r.out, "Drive Z: names no directory: set EK_DRIVE_Z to the directory it stands for\n"))
      << r.out;
  EXPECT_EQ(subjects("Echo/Net_Dev"), std::vector<std::string>{"one"});
}

// A packet name in the inbound that is a link to a file elsewhere: the
// target is neither read nor repaired (formerly two NUL bytes were appended
// to it), and the link is neither renamed nor deleted.
TEST_F(TossNode, SymlinkedPacketIsPassedOverAndItsTargetUntouched) {
  ScratchDir outside;
  const std::string target = PacketBuilder(kLink, kUs).message(Echo("NET_DEV", "elsewhere")).bytes(false);
  outside.writeFile("victim.dat", target);
  ASSERT_EQ(::symlink(outside.path("victim.dat").c_str(), dir.path("Inbound/00000003.PKT").c_str()), 0);
  packet("00000004.PKT", PacketBuilder(kLink, kUs).message(Echo("NET_DEV", "good")).bytes(), 5);

  EkResult r = run({"TOSS"});
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_EQ(outside.readFile("victim.dat"), target);
  EXPECT_EQ(dir.listNames("Inbound"), std::vector<std::string>{"00000003.PKT"});
  EXPECT_EQ(subjects("Echo/Net_Dev"), std::vector<std::string>{"good"});
  EXPECT_TRUE(Contains(log(), "!Passing over 'Inbound\\00000003.PKT': a symbolic link\r\n")) << log();
}

// Entries named like packets or bundles that are no files the tosser may
// take, or whose names no DOS path can give: each passed over with one log
// line, the run not blocked (a FIFO is never opened) and not looping
// (formerly a bundle named "\tmp\x.SU0" was renamed without end).
TEST_F(TossNode, UnfitInboundEntriesArePassedOverOnceEach) {
  dir.writeFile("Ek.Cfg", dir.readFile("Ek.Cfg") + "zip_unpack 0 unzip -o -j -qq %s\n");
  const std::string packetBytes = PacketBuilder(kLink, kUs).message(Echo("NET_DEV", "kept")).bytes();
  ASSERT_EQ(::mkfifo(dir.path("Inbound/00000001.PKT").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(dir.path("Inbound/0000000a.mo0").c_str(), 0600), 0);
  dir.makeDir("Inbound/00000002.PKT");
  dir.makeDir("Inbound/0000000b.tu0");
  dir.writeFile("Inbound/a\\b.PKT", packetBytes);
  dir.writeFile("Inbound/\\tmp\\x.SU0", std::string(100, 'z'));
  dir.writeFile("Inbound/c\x01" "d.PKT", packetBytes);
  packet("00000009.PKT", PacketBuilder(kLink, kUs).message(Echo("NET_DEV", "good")).bytes(), 5);

  ek_test::EkOptions options;
  options.args = {"TOSS"};
  options.cwd = dir.path();
  options.safetySeconds = 20;
  EkResult r = ek_test::RunEk(options);
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_EQ(subjects("Echo/Net_Dev"), std::vector<std::string>{"good"});
  const std::string logText = log();
  for (const std::string line : {"'Inbound\\00000001.PKT': not an ordinary file", "'Inbound\\0000000a.mo0': not an ordinary file",
                                  "'Inbound\\00000002.PKT': a directory", "'Inbound\\0000000b.tu0': a directory",
                                  "'Inbound\\a\\b.PKT': a name without a DOS form",
                                  "'Inbound\\\\tmp\\x.SU0': a name without a DOS form",
                                  "'Inbound\\c?d.PKT': a name without a DOS form"}) {
    const std::string full = "!Passing over " + line + "\r\n";
    const size_t first = logText.find(full);
    EXPECT_NE(first, std::string::npos) << full << "\n" << logText;
    EXPECT_EQ(logText.find(full, first + 1), std::string::npos) << "twice: " << full;
  }
  EXPECT_LT(logText.size(), 4000u);
  EXPECT_EQ(dir.readFile("Inbound/a\\b.PKT"), packetBytes);
  EXPECT_EQ(dir.listNames("Inbound").size(), 7u);
}

// A break while an unpacker runs is passed on to it, and the run ends with
// code 2 soon after, the bundle kept as it was.
TEST_F(TossNode, BreakDuringAnUnpackerEndsTheRunSoon) {
  dir.writeFile("slow.sh", "#!/bin/sh\nexec sleep 60\n");
  ASSERT_EQ(::chmod(dir.path("slow.sh").c_str(), 0755), 0);
  dir.writeFile("Ek.Cfg", dir.readFile("Ek.Cfg") + "zip_unpack 0 " + dir.path("slow.sh") + " %s\n");
  const std::string bundle = "PK\x03\x04" + std::string(60, 'z');
  dir.writeFile("Inbound/0000000a.mo0", bundle);

  ek_test::EkOptions options;
  options.args = {"TOSS"};
  options.cwd = dir.path();
  options.safetySeconds = 30;
  ek_test::EkProcess ek(options);
  ASSERT_TRUE(ek.started());
  for (int i = 0; i < 500 && !Contains(log(), "& Unpacking"); ++i) ::usleep(10000);
  ::usleep(100000);
  const auto sent = std::chrono::steady_clock::now();
  ek.sendSignal(SIGTERM);
  EkResult r = ek.wait();
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
  EXPECT_LT(seconds, 5.0);  // the unpacker alone would take a minute
  EXPECT_EQ(r.exitCode, 2) << r.out;
  EXPECT_EQ(dir.readFile("Inbound/0000000a.mo0"), bundle);
  EXPECT_FALSE(Contains(log(), "BAD_ARC")) << log();
}

// With every BAD_BNDL name taken, a packet damaged after an intact message
// stays where it is (formerly it was deleted, and the messages after the
// damage with it).
TEST_F(TossNode, DamagedPacketStaysWhenNoBadBundleNameIsFree) {
  for (int i = 0; i <= 999; ++i) dir.writeFile(Format("Inbound/BAD_BNDL.%03d", i), "old");
  PacketMessage broken = Echo("NET_DEV", "broken");
  broken.type = 9;
  const std::string bytes = PacketBuilder(kLink, kUs).message(Echo("NET_DEV", "intact")).message(broken).bytes();
  packet("00000001.PKT", bytes, 5);
  EkResult r = run({"TOSS"});
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_EQ(dir.readFile("Inbound/00000001.PKT"), bytes);
  EXPECT_EQ(subjects("Echo/Net_Dev"), std::vector<std::string>{"intact"});
  EXPECT_TRUE(Contains(log(), "!Could not rename '00000001.PKT': BAD_BNDL.000 to BAD_BNDL.999 are all taken; "
                              "left where it is\r\n"))
      << log();
}

// A stray 65535.Msg: the area takes no further message (formerly 0.Msg was
// written); the message is kept with its packet, as when it cannot be written.
TEST_F(TossNode, AreaWithNumbersUsedUpTakesNoMessage) {
  dir.writeFile("Echo/Net_Dev/65535.Msg", std::string(200, 's'));
  const std::string bytes = PacketBuilder(kLink, kUs).message(Echo("NET_DEV", "no room")).bytes();
  packet("00000001.PKT", bytes, 5);
  EkResult r = run({"TOSS"});
  EXPECT_EQ(dir.listNames("Echo/Net_Dev"), std::vector<std::string>{"65535.Msg"});
  EXPECT_TRUE(Contains(log(), "!No message number left in ECHO\\NET_DEV: ECHO\\NET_DEV\\65535.Msg exists\r\n"))
      << log();
  EXPECT_EQ(dir.readFile("Inbound/BAD_BNDL.000"), bytes) << r.out;
}

// A zip bundle that carries the node's own file names beside its packet,
// unpacked with the sample node's "unzip -o -j" line: the packet is tossed,
// Ek.Cfg and Areas.Bbs stay as they were (formerly the bundle replaced them,
// being unpacked into the node root), a link in the bundle is not followed,
// and a packet name already taken in the current directory gets a fresh one.
TEST_F(TossNode, BundleIsUnpackedInPrivate) {
  ASSERT_TRUE(test::ToolInstalled("zip"));
  dir.writeFile("Ek.Cfg", dir.readFile("Ek.Cfg") + "zip_unpack 0 unzip -o -j -qq %s\n");
  const std::string config = dir.readFile("Ek.Cfg");
  const std::string areas = dir.readFile("Areas.Bbs");
  dir.writeFile("0000000c.pkt", "too short to toss");  // taken, never tossed
  dir.makeDir("src");
  dir.writeFile("src/Ek.Cfg", "address 9:9/9\nnetmail /tmp\n");
  dir.writeFile("src/Areas.Bbs", "Evil ! Sysop\r\n/tmp EVIL 9:9/9\r\n");
  dir.writeFile("src/0000000c.pkt", PacketBuilder(kLink, kUs).message(Echo("NET_DEV", "from bundle")).bytes());
  ScratchDir outside;
  outside.writeFile("target.pkt", PacketBuilder(kLink, kUs).message(Echo("NET_DEV", "outside")).bytes());
  ASSERT_EQ(::symlink(outside.path("target.pkt").c_str(), dir.path("src/0000000d.pkt").c_str()), 0);
  ASSERT_EQ(test::RunTool(dir.path("src"), {"zip", "-q", "-y", "b.zip", "Ek.Cfg", "Areas.Bbs", "0000000c.pkt",
                                            "0000000d.pkt"}),
            0);
  dir.writeFile("Inbound/0000000a.mo0", dir.readFile("src/b.zip"));

  EkResult r = run({"TOSS"});
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_EQ(subjects("Echo/Net_Dev"), std::vector<std::string>{"from bundle"});
  EXPECT_EQ(dir.readFile("Ek.Cfg"), config);
  EXPECT_EQ(dir.readFile("Areas.Bbs"), areas);
  EXPECT_EQ(dir.readFile("0000000c.pkt"), "too short to toss");
  EXPECT_EQ(dir.listNames("Inbound"), std::vector<std::string>{});
  for (const std::string& name : dir.listNames()) EXPECT_NE(name.substr(0, 8), "EKUNPACK") << name;
  EXPECT_TRUE(Contains(log(), "!Passing over 'EKUNPACK.000\\OUT\\0000000d.pkt': a symbolic link\r\n")) << log();
}

// Unpacks a killed run left behind. One whose unpacker had ended (STATE
// written) is finished: the packets still in it are tossed and its bundle
// deleted, not unpacked again. One whose unpacker had not ended is removed,
// and its bundle unpacked afresh.
TEST_F(TossNode, UnpacksOfAnEarlierRunAreFinishedOrDoneAgain) {
  ASSERT_TRUE(test::ToolInstalled("zip"));
  dir.writeFile("Ek.Cfg", dir.readFile("Ek.Cfg") + "zip_unpack 0 unzip -o -j -qq %s\n");
  dir.makeDir("src");
  auto zipped = [&](const std::string& subject) {
    dir.writeFile("src/00000001.pkt", PacketBuilder(kLink, kUs).message(Echo("NET_DEV", subject)).bytes());
    EXPECT_EQ(test::RunTool(dir.path("src"), {"zip", "-q", "b.zip", "00000001.pkt"}), 0);
    std::string bytes = dir.readFile("src/b.zip");
    ::unlink(dir.path("src/b.zip").c_str());
    return bytes;
  };
  // Unpacked and half moved out: one packet tossed already, one still in OUT.
  packet("0000000a.mo0", zipped("bundle a, unpacked again"), 10);
  struct stat st {};
  ASSERT_EQ(::stat(dir.path("Inbound/0000000a.mo0").c_str(), &st), 0);
  DosStamp stamp;
  ASSERT_TRUE(PosixHost().fileStamp(dir.path("Inbound/0000000a.mo0"), stamp));
  dir.makeDir("EKUNPACK.000/OUT");
  dir.writeFile("EKUNPACK.000/OUT/00000002.pkt", PacketBuilder(kLink, kUs).message(Echo("NET_DEV", "rest of a")).bytes());
  dir.writeFile("EKUNPACK.000/STATE", Format("EK unpack 1\nInbound\\0000000a.mo0\n%ld %u %u\n0\n2\n",
                                             static_cast<long>(st.st_size), stamp.date, stamp.time));
  // Killed while unzip ran.
  packet("0000000b.tu0", zipped("bundle b"), 5);
  dir.makeDir("EKUNPACK.001/OUT");
  dir.writeFile("EKUNPACK.001/OUT/00000001.pkt", "torn");

  EkResult r = run({"TOSS"});
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_EQ(subjects("Echo/Net_Dev"), (std::vector<std::string>{"rest of a", "bundle b"}));
  EXPECT_EQ(dir.listNames("Inbound"), std::vector<std::string>{});
  for (const std::string& name : dir.listNames()) EXPECT_NE(name.substr(0, 8), "EKUNPACK") << name;
  EXPECT_TRUE(Contains(log(), "!Finishing the unpack of 'Inbound\\0000000a.mo0' that an earlier run began\r\n"))
      << log();
  EXPECT_TRUE(Contains(log(), "!Removing 'EKUNPACK.001': its unpack did not end\r\n")) << log();
}

// A message that cannot be written whole (a full disk, here a file-size
// limit) leaves no torn file and no duplicate key: once there is room, the
// next run stores it, and every message is there once (formerly the torn
// message's key was kept and the re-toss dropped it as a duplicate, and the
// netmail stored before the stop was stored again).
TEST_F(TossNode, MessageNotWrittenWholeIsStoredByTheNextRun) {
  dir.writeFile("Ek.Cfg", dir.readFile("Ek.Cfg") + "dupes 100\n");
  const std::string bytes = PacketBuilder(kLink, kUs)
                                .message(Echo("NET_DEV", "fits", "small"))
                                .message(Message(kUs, "netmail", "For the sysop\r"))
                                .message(Echo("NET_DEV", "too large", std::string(12000, 'x')))
                                .message(Echo("SYSOPS", "after", "small"))
                                .bytes();
  packet("00000001.PKT", bytes, 5);
  ek_test::EkOptions options;
  options.args = {"TOSS"};
  options.cwd = dir.path();
  options.fileSizeLimit = 8000;
  EkResult r = ek_test::RunEk(options);
  EXPECT_EQ(r.exitCode, 3) << r.out;
  for (const std::string& name : dir.listNames("Echo/Net_Dev")) {
    EXPECT_GT(dir.readFile("Echo/Net_Dev/" + name).size(), 190u) << name;
    EXPECT_EQ(dir.readFile("Echo/Net_Dev/" + name).back(), '\0') << name;
  }
  EXPECT_EQ(subjects("Echo/Net_Dev"), std::vector<std::string>{"fits"});
  EXPECT_EQ(subjects("Netmail"), std::vector<std::string>{"netmail"});

  r = run({"TOSS"});
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_EQ(subjects("Echo/Net_Dev"), (std::vector<std::string>{"fits", "too large"}));
  EXPECT_EQ(subjects("Echo/Sysops"), std::vector<std::string>{"after"});
  EXPECT_EQ(subjects("Netmail"), std::vector<std::string>{"netmail"});
  EXPECT_EQ(dir.listNames("Dupes"), std::vector<std::string>{});
  EXPECT_TRUE(Contains(log(), "!Resuming 'Inbound\\00000001.PKT', whose toss an earlier run did not finish\r\n"))
      << log();
  EXPECT_FALSE(dir.exists("EKTOSS.JNL"));
}

// The journal is written before a batch of stores, not before each: after a
// stop, the messages stored since its last checkpoint have their keys in
// the duplicate file already (saved on the stop). The next run finds each
// where it was stored and takes it for stored, not for a duplicate of
// itself.
TEST_F(TossNode, MessagesStoredAfterTheLastCheckpointAreNoDuplicatesOfThemselves) {
  dir.writeFile("Ek.Cfg", dir.readFile("Ek.Cfg") + "dupes 100\n");
  PacketBuilder builder(kLink, kUs);
  for (const char* subject : {"one", "two", "three", "four"}) builder.message(Echo("NET_DEV", subject, "small"));
  builder.message(Echo("NET_DEV", "too large", std::string(12000, 'x')));
  builder.message(Echo("SYSOPS", "after", "small"));
  packet("00000001.PKT", builder.bytes(), 5);
  ek_test::EkOptions options;
  options.args = {"TOSS"};
  options.cwd = dir.path();
  options.fileSizeLimit = 8000;
  EkResult r = ek_test::RunEk(options);
  EXPECT_EQ(r.exitCode, 3) << r.out;
  EXPECT_EQ(subjects("Echo/Net_Dev"), (std::vector<std::string>{"one", "two", "three", "four"}));
  ASSERT_TRUE(dir.exists("EKTOSS.JNL"));

  r = run({"TOSS"});
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_EQ(subjects("Echo/Net_Dev"), (std::vector<std::string>{"one", "two", "three", "four", "too large"}));
  EXPECT_EQ(subjects("Echo/Sysops"), std::vector<std::string>{"after"});
  EXPECT_EQ(dir.listNames("Dupes"), std::vector<std::string>{});
  EXPECT_FALSE(dir.exists("EKTOSS.JNL"));
}

}  // namespace
}  // namespace ek
