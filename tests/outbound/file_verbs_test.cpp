/*
 * Drives the ATTACH, UPDATE and GET verbs through parsed commands and checks the flow files,
 * request files, packets and attach messages they leave, along with the console lines. The fixture
 * supplies three small files in Logs for the file masks to match. File lines must hold host paths,
 * while the console repeats the names as DOS paths with their capitals adjusted. Several tests run
 * a verb on files that exist already, because these are extended, not replaced.
 */
#include "outbound/file_verbs.h"

#include <gtest/gtest.h>

#include "base/ascii.h"
#include "msgbase/msg_header.h"
#include "outbound/routing_fixture.h"

namespace ek {
namespace {

class FileVerbs : public RoutingTest {
 protected:
  FileVerbs() {
    dir.writeFile("Logs/a.log", "a");
    // Mixed case on purpose: the mask *.log must match this name too, and the line written must
    // keep its spelling.
    dir.writeFile("Logs/B.Log", "b");
    dir.writeFile("Logs/c.txt", "c");
  }
};

TEST_F(FileVerbs, AttachWritesOneLinePerMatchingFileForEveryNode) {
  // Specifications are joined by '+', and a leading '^' belongs to its own one only, so c.txt gets
  // none. The mask in c:\none matches nothing and leaves neither a line nor a message. The bare 7
  // takes zone and net from 1:105/6.
  RunAttach(run, Command("attach hold ^c:\\logs\\*.log+c:\\logs\\c.txt+c:\\none\\*.* 1:105/6 7"));
  const std::string lines = "^" + dir.path("Logs/a.log") + "\n^" + dir.path("Logs/B.Log") + "\n" +
                            dir.path("Logs/c.txt") + "\n";
  EXPECT_EQ(dir.readFile("Out/00690006.HLO"), lines);
  EXPECT_EQ(dir.readFile("Out/00690007.HLO"), lines);
  EXPECT_EQ(host.console(),
            "ATTACH: HOLD '^C:\\Logs\\*.Log' to 1:105/6\nATTACH: HOLD 'C:\\Logs\\C.Txt' to 1:105/6\n"
            "ATTACH: HOLD '^C:\\Logs\\*.Log' to 1:105/7\nATTACH: HOLD 'C:\\Logs\\C.Txt' to 1:105/7\n");
}

TEST_F(FileVerbs, AttachPassesBusyNodesAndAppends) {
  busy(1, 105, 7);
  dir.writeFile("Out/00690006.FLO", "/old\n");
  RunAttach(run, Command("attach normal #c:\\logs\\c.txt 1:105/6 7"));
  EXPECT_EQ(dir.readFile("Out/00690006.FLO"), "/old\n#" + dir.path("Logs/c.txt") + "\n");
  // For a busy node the flow file is not even created.
  EXPECT_FALSE(dir.exists("Out/00690007.FLO"));

  // A flow file whose last line has no line end yet keeps that line whole.
  dir.writeFile("Out/00690008.FLO", "/other\r\n/last");
  RunAttach(run, Command("attach normal c:\\logs\\c.txt 1:105/8"));
  EXPECT_EQ(dir.readFile("Out/00690008.FLO"), "/other\r\n/last\n" + dir.path("Logs/c.txt") + "\n");
}

// A PACK carried out again after one that ended early (or simply twice)
// lists each file once: a line the flow file holds is not added again,
// whatever its letter case or line end.
TEST_F(FileVerbs, AttachAddsNoLineTheFlowFileHolds) {
  const std::string b = dir.path("Logs/B.Log");
  dir.writeFile("Out/00690006.FLO", "^" + ToUpper(b) + "\r\n");
  // Round one finds B.Log listed already and adds only a.log; round two adds nothing. The old line
  // keeps its capitals and its CR LF.
  for (int round = 0; round < 2; ++round) RunAttach(run, Command("attach normal ^c:\\logs\\*.log 1:105/6"));
  EXPECT_EQ(dir.readFile("Out/00690006.FLO"), "^" + ToUpper(b) + "\r\n^" + dir.path("Logs/a.log") + "\n");
}

TEST_F(FileVerbs, AttachByMessageNamesTheHostPaths) {
  RunAttach(run, Command("attach msg crash c:\\logs\\c.txt+^c:\\logs\\a.log 1:105/6"));
  std::string message = dir.readFile("Net/1.Msg");
  // The decoder reads from a bare pointer, so a short file must end the test here.
  ASSERT_GE(message.size(), kMsgHeaderSize);
  MsgHeader h;
  DecodeMsgHeader(reinterpret_cast<const uint8_t*>(message.data()), h);
  // Both files share one subject, parted by a blank, and the '^' stays with its own name.
  EXPECT_EQ(FieldText(h.subject), dir.path("Logs/c.txt") + " ^" + dir.path("Logs/a.log"));
  // The crash bit is added to the attributes of an attach message, giving 0x0193.
  EXPECT_EQ(h.attribute, 0x0191 | 0x0002);
  EXPECT_EQ(host.console(),
            "ATTACH: (using Attach Msg) CRASH 'C:\\Logs\\C.Txt ^c:\\Logs\\A.Log' to 1:105/6\n");
}

TEST_F(FileVerbs, UpdateAsksForTheNewestLocalTime) {
  // The seconds are even because a DOS stamp counts in steps of two, so the times survive packing
  // unchanged.
  ASSERT_TRUE(host.setFileStamp("C:\\Logs\\a.log", PackDosStamp(LocalTime{2026, 1, 2, 3, 4, 6})));
  ASSERT_TRUE(host.setFileStamp("C:\\Logs\\B.Log", PackDosStamp(LocalTime{2026, 5, 6, 7, 8, 10})));
  RunUpdate(run, Command("update crash c:\\logs\\*.log 1:105/6 7"));
  // 2026-05-06 07:08:10 as seconds from 1970, the local time taken as it is.
  EXPECT_EQ(dir.readFile("Out/00690006.REQ"), "*.Log +1778051290\n");
  EXPECT_EQ(dir.readFile("Out/00690007.REQ"), "*.Log +1778051290\n");
  // The request comes with an empty flow file of the flavour asked for.
  EXPECT_EQ(dir.readFile("Out/00690006.CLO"), "");
  // No file matches *.zip, so the time asked for is 0. The line is added below the one from
  // before.
  RunUpdate(run, Command("update crash c:\\logs\\*.zip 1:105/6"));
  EXPECT_EQ(dir.readFile("Out/00690006.REQ"), "*.Log +1778051290\n*.Zip +0\n");
  EXPECT_EQ(host.console(),
            "UPDATE: CRASH 'C:\\Logs\\*.Log' to 1:105/6\nUPDATE: CRASH 'C:\\Logs\\*.Log' to 1:105/7\n"
            "UPDATE: CRASH 'C:\\Logs\\*.Zip' to 1:105/6\n");
}

TEST_F(FileVerbs, GetWritesOneNamePerLineAndAnEmptyPacket) {
  dir.writeFile("Out/00690007.HUT", Packet('h', "H1"));
  RunGet(run, Command("get hold a.zip+b.zip 1:105/6 7"));
  // A letter at the start or after a dot is made a capital but one after '+' is not, hence A.Zip
  // and b.Zip.
  EXPECT_EQ(dir.readFile("Out/00690006.REQ"), "A.Zip\nb.Zip\n");
  // A packet without messages: a header of 58 bytes and two closing NULs. It is made only where
  // the node has no packet of that flavour, as node 7 shows.
  EXPECT_EQ(dir.readFile("Out/00690006.HUT").size(), 60u);
  EXPECT_EQ(dir.readFile("Out/00690007.HUT"), Packet('h', "H1"));  // left alone
  EXPECT_EQ(dir.readFile("Out/00690007.REQ"), "A.Zip\nb.Zip\n");
  EXPECT_EQ(host.console(), "GET: HOLD 'A.Zip+b.Zip' from 1:105/6\nGET: HOLD 'A.Zip+b.Zip' from 1:105/7\n");

  // Request files without a line end after their last name: the new names
  // go on lines of their own.
  dir.writeFile("Out/00690009.REQ", "old.zip");
  RunGet(run, Command("get hold c.zip 1:105/9"));
  EXPECT_EQ(dir.readFile("Out/00690009.REQ"), "old.zip\nC.Zip\n");
  // Node 10 is 000a, since file names hold the node in hex.
  dir.writeFile("Out/0069000a.REQ", "old.zip +5");
  RunUpdate(run, Command("update crash c:\\logs\\none.* 1:105/10"));
  EXPECT_EQ(dir.readFile("Out/0069000a.REQ"), "old.zip +5\nNone.* +0\n");
}

}  // namespace
}  // namespace ek
