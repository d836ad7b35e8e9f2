/*
 * Exercises TossPacket on packets built in memory, from opening and header checks through
 * password, reading loop, netmail and echomail to storage failures. A test usually builds a packet
 * with fromLink(), passes its bytes to tossBytes(), then compares the result code with the message
 * files, the counters in the run state and the log or console text. Counters, areas and the
 * duplicate database live as long as the fixture, so repeated tosses within one test build on each
 * other. Where a loop needs message numbers or counts to start afresh, the stored files are
 * removed between rounds.
 */
#include "run/area_records.h"
#include "inbound/packet_tosser.h"
#include "outbound/open_packets.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "inbound/packet_password.h"
#include "msgbase/own_addresses.h"
#include "packet_toss_fixture.h"

namespace ek {
namespace {

using ek_test::PacketBuilder;
using ek_test::PacketMessage;

// Restarts one character after a match, so overlapping matches count too: "aa" occurs twice in
// "aaa".
size_t Count(const std::string& haystack, const std::string& needle) {
  size_t n = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
  return n;
}

// Only net and node go into the message; the zones of both addresses are dropped here. Sender name
// and date keep the builder's defaults, "John Doe" and "01 Jan 93  12:00:00", which later tests
// expect.
PacketMessage Netmail(const NetAddress& from, const NetAddress& to, std::string text) {
  PacketMessage m;
  m.origNet = static_cast<uint16_t>(from.net);
  m.origNode = static_cast<uint16_t>(from.node);
  m.destNet = static_cast<uint16_t>(to.net);
  m.destNode = static_cast<uint16_t>(to.node);
  m.to = "Sysop";
  m.subject = "Netmail";
  m.text = std::move(text);
  return m;
}

// The sender's address goes into the text as well as the header, because EchomailText takes it
// along with the tag and body. Tests that need other text overwrite m.text.
PacketMessage Echo(const NetAddress& from, const NetAddress& to, std::string_view tag,
                   std::string subject, std::string_view body = "Hello") {
  PacketMessage m = Netmail(from, to, ek_test::EchomailText(tag, body, from));
  m.to = "All";
  m.subject = std::move(subject);
  return m;
}

// --- Opening and header checks ------------------------------------------------

TEST_F(PacketTossTest, FilesThatAreNoPacketsAreReportedByTheirSize) {
  EXPECT_EQ(toss("MISSING.PKT"), kTossIoFailure);
  EXPECT_NE(log().find("    ! IO failed on C:\\IN\\MISSING.PKT\r\n"), std::string::npos);

  // At 30 bytes the file is shorter than the 58-byte packet header. It counts as empty, not as an
  // I/O failure, so the caller may delete it.
  EXPECT_EQ(tossBytes(std::string(30, 'x')), kTossEmpty);
  EXPECT_NE(host.console().find("'C:\\IN\\TEST.PKT' 30b..."), std::string::npos);

  EXPECT_EQ(tossBytes(fromLink().bytes()), kTossEmpty);  // 60 bytes
  EXPECT_NE(log().find("    # NULL bundle, deleting.\r\n"), std::string::npos);
  EXPECT_EQ(tossBytes(fromLink().raw(std::string(2, '\0')).bytes()), kTossEmpty);  // 62
}

TEST_F(PacketTossTest, HeaderLineIsLoggedForBothHeaderTypes) {
  tossBytes(fromLink().bytes());
  EXPECT_NE(log().find("  @ TEST.PKT  05/12/1993 10:30:15  O=2:250/20  D=2:250/10  ID=fe  S=60b\r\n"),
            std::string::npos)
      << log();
  PacketBuilder p22 = fromLink();
  // With this header type the line shows the point and the domain, and the date and time are
  // logged as zeros. The empty destination domain is padded to eight characters.
  p22.type22(3, 0, "fidonet", "");
  tossBytes(p22.bytes());
  EXPECT_NE(log().find("  @ TEST.PKT  00/00/00 00:00:00  O=2:250/20.3@fidonet   D=2:250/10.0@        "
                       "  ID=fe  S=60b\r\n"),
            std::string::npos)
      << log();
}

TEST_F(PacketTossTest, MissingEndMarkerIsAppendedBeforeReading) {
  // bytes(false) leaves out the end marker, so the file ends in "i" and the text's own NUL. That
  // pair does not start with a NUL, so two NUL bytes are appended to the file itself.
  std::string bytes = fromLink().message(Netmail(kLink, kUs, "Hi")).bytes(false);
  put("TEST.PKT", bytes);
  EXPECT_EQ(toss("TEST.PKT"), kTossOk);
  EXPECT_EQ(dir.readFile("IN/TEST.PKT"), bytes + std::string(2, '\0'));
  EXPECT_EQ(onlyText("NETMAIL"), "Hi");

  // A 58-byte file whose last byte is not NUL grows to a null packet.
  std::string head = fromLink().bytes(false);
  // This is the byte before the last of the 58-byte header. The final pair no longer starts with
  // NUL, so two bytes are added and 58 + 2 = 60.
  head[kPacketHeaderSize - 2] = 'x';
  EXPECT_EQ(tossBytes(head), kTossEmpty);
  EXPECT_EQ(dir.readFile("IN/TEST.PKT").size(), 60u);
}

TEST_F(PacketTossTest, ZeroZonesAreThePrimaryZone) {
  // With zones compared, a zone of 0 would match neither us nor the link. It has to be replaced by
  // primaryZone, 2, before any comparison, and the console shows the sender with that zone.
  run.cfg.checkZones = true;
  PacketBuilder p = fromLink();
  p.header().origZone = 0;
  p.header().destZone = 0;
  p.message(Netmail(kLink, kUs, "zoneless"));
  EXPECT_EQ(tossBytes(p.bytes()), kTossOk);
  EXPECT_EQ(onlyText("NETMAIL"), "zoneless");
  EXPECT_NE(host.console().find("from 2:250/20..."), std::string::npos);
  EXPECT_EQ(run.totals.netmail, 1);
}

// --- Secure mode -------------------------------------------------------------------

TEST(PacketPasswordTest, ComparesEightCharactersWithoutCaseForTheSendersNetAndNode) {
  FaultHost host;
  RunState run(host);
  // The second password has nine characters, one more than the header field, so just its first
  // eight can be compared. The first has seven, and a field with an eighth character added must
  // still fail.
  run.cfg.passwords = {{{2, 250, 20, 0}, "linkone"}, {{2, 250, 30, 0}, "abcdefghi"}};
  // Copies at most eight characters and leaves the rest NUL. A full field has no terminator, as in
  // the packet header.
  auto field = [](const char* text) {
    std::array<char, 8> f{};
    for (size_t i = 0; i < 8 && text[i]; ++i) f[i] = text[i];
    return f;
  };
  struct Case {
    int16_t zone, net, node;
    const char* password;
    bool accepted;
  } cases[] = {
      {2, 250, 20, "LINKONE", true},   // case ignored
      {1, 250, 20, "linkone", true},   // zone not compared
      {2, 250, 20, "linkon", false},
      {2, 250, 20, "linkone!", false},
      {2, 250, 20, "", false},
      {2, 250, 30, "ABCDEFGH", true},  // only 8 characters reach a packet
      {2, 250, 40, "anything", true},  // no entry for the sender
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckPacketPassword(run, c.zone, c.net, c.node, field(c.password)), c.accepted)
        << c.net << "/" << c.node << " " << c.password;
  }
}

TEST_F(PacketTossTest, SecureModeRefusesABadPasswordWithoutLoggingIt) {
  run.cfg.secure = true;
  run.cfg.passwords = {{kLink, "linkone"}};
  PacketBuilder bad = fromLink();
  bad.password("SNEAKY").message(Netmail(kLink, kUs, "Hi"));
  EXPECT_EQ(tossBytes(bad.bytes()), kTossBadPassword);
  EXPECT_NE(log().find("    # Bad bundle password\r\n"), std::string::npos);
  // The refused password must appear neither in the log nor on the console, which is why both are
  // searched for it.
  EXPECT_EQ(log().find("SNEAKY"), std::string::npos);
  EXPECT_EQ(host.console().find("SNEAKY"), std::string::npos);
  EXPECT_TRUE(messages("NETMAIL").empty());

  PacketBuilder good = fromLink();
  good.password("LinkOne").message(Netmail(kLink, kUs, "Hi"));
  EXPECT_EQ(tossBytes(good.bytes()), kTossOk);
  EXPECT_EQ(messages("NETMAIL").size(), 1u);
}

// --- The reading loop --------------------------------------------------------------

// Every alignment of a packet's end and its last message around the end of
// the first 17280-byte buffer: both messages are tossed whole.
TEST_F(PacketTossTest, MessagesCutByTheBufferEndAreReadAgain) {
  const PacketMessage second = Netmail(kLink, kUs, std::string(300, 's'));
  const size_t secondSize = ek_test::PackedMessageBytes(second).size();
  // The two messages end 2 bytes before the packet does, at 17278 + delta after the header. At
  // delta 2 they fill the buffer exactly and the end marker falls into the next one; from 3 on the
  // second message is cut and has to be read again from its start.
  for (int delta = -8; delta <= 40; ++delta) {
    SCOPED_TRACE(delta);
    // Packet size = 58 + 17280 + delta.
    PacketMessage first = Netmail(kLink, kUs, "");
    // Adding 8 before the cast keeps a negative delta from being converted to size_t; the 8 is
    // taken off again afterwards. The first message takes what the second and the 2-byte end
    // marker leave.
    const size_t firstSize = kPacketReadSize + static_cast<size_t>(delta + 8) - 8 - secondSize - 2;
    first.text = std::string(firstSize - ek_test::PackedMessageBytes(first).size(), 'f');
    std::string bytes = fromLink().message(first).message(second).bytes();
    ASSERT_EQ(bytes.size(), kPacketHeaderSize + kPacketReadSize + static_cast<size_t>(delta + 8) - 8);
    EXPECT_EQ(tossBytes(bytes), kTossOk);
    std::vector<std::string> names = messages("NETMAIL");
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(stored("NETMAIL/" + names[0]).text, first.text);
    EXPECT_EQ(stored("NETMAIL/" + names[1]).text, second.text);
    // Without this the next round would find four files instead of two.
    for (const std::string& name : names) std::remove(dir.path("NETMAIL/" + name).c_str());
  }
}

TEST_F(PacketTossTest, ManyMessagesAcrossManyBuffersAreAllTossed) {
  PacketBuilder p = fromLink();
  std::vector<std::string> texts;
  // Bodies grow from 700 to 2883 bytes, about 107,000 in all, so buffer ends fall at ever
  // different places within a message. The changing letter shows up text mixed between messages.
  for (int i = 0; i < 60; ++i) {
    PacketMessage m = Echo(kLink, kUs, "AREA.A", "Subject " + std::to_string(i),
                           std::string(static_cast<size_t>(700 + 37 * i), static_cast<char>('a' + i % 26)));
    // Storing removes the area line, so the expected text starts after its 12 characters.
    texts.push_back(m.text.substr(std::string("AREA:AREA.A\r").size()));
    p.message(m);
  }
  ASSERT_GT(p.bytes().size(), 4 * kPacketReadSize);
  EXPECT_EQ(tossBytes(p.bytes()), kTossOk);
  std::vector<std::string> names = messages("ECHO/A");
  ASSERT_EQ(names.size(), texts.size());
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(stored("ECHO/A/" + names[i]).text, texts[i]) << i;
  EXPECT_EQ(run.areas.table[0].tossed, 60);
}

TEST_F(PacketTossTest, MessageLargerThanABufferGoesWholeToBadMessages) {
  // The "end" after the filler proves that the last piece is stored too, although the text spans
  // three buffers.
  PacketMessage big = Netmail(kLink, kUs, std::string(40000, 'x') + "end");
  PacketBuilder p = fromLink();
  p.message(big).message(Netmail(kLink, kUs, "after"));
  EXPECT_EQ(tossBytes(p.bytes()), kTossOk);
  EXPECT_NE(host.console().find("Message too big -=> Bad_Msgs \n#0001\n"), std::string::npos);
  StoredFile bad = stored("BAD/1.Msg");
  // Comparing inside EXPECT_TRUE keeps 40,000 characters out of the output when it fails.
  EXPECT_TRUE(bad.text == big.text);
  EXPECT_EQ(bad.bytes.size(), kMsgHeaderSize + big.text.size() + 1);
  EXPECT_EQ(FieldText(bad.header.subject), "Netmail");
  EXPECT_EQ(onlyText("NETMAIL"), "after");
  EXPECT_EQ(run.totals.netmail, 1);  // the big one is not counted

  // Without a bad-message directory it is skipped and the rest still tossed.
  run.cfg.messageDirs.resize(1);
  EXPECT_EQ(tossBytes(p.bytes()), kTossOk);
  EXPECT_NE(host.console().find("Message too big -=> Skipping\r\n"), std::string::npos);
  EXPECT_EQ(messages("NETMAIL").size(), 2u);
  EXPECT_EQ(messages("BAD").size(), 1u);
}

TEST_F(PacketTossTest, TooBigMessageRunningToTheEndOfTheFileEndsThePacket) {
  PacketBuilder p = fromLink();
  p.message(Netmail(kLink, kUs, "before"));
  std::string cut = ek_test::PackedMessageBytes(Netmail(kLink, kUs, ""));
  cut.pop_back();  // the text has no NUL, and the packet no end marker
  // The file ends in two 'y' bytes, so the two NUL bytes of the repair are appended and end the
  // text. Nothing follows, and the result is still kTossOk.
  EXPECT_EQ(tossBytes(p.bytes(false) + cut + std::string(20000, 'y')), kTossOk);
  EXPECT_EQ(onlyText("NETMAIL"), "before");
  EXPECT_TRUE(stored("BAD/1.Msg").text == std::string(20000, 'y'));
}

// The message files of the netmail and bad-message directories, removed
// between the cases of a table.
void ClearStored(const ScratchDir& dir) {
  for (const char* folder : {"NETMAIL", "BAD"}) {
    for (const std::string& name : dir.listNames(folder)) std::remove(dir.path(std::string(folder) + "/" + name).c_str());
  }
}

// A message of exactly one buffer is read whole; one byte more makes it too
// big. The message after it is tossed either way.
TEST_F(PacketTossTest, AMessageFillingABufferExactlyIsNotTooBig) {
  for (int over : {-1, 0, 1}) {
    SCOPED_TRACE(over);
    ClearStored(dir);
    PacketMessage first = Netmail(kLink, kUs, "");
    // The sum is made as int, so that -1 is applied before the conversion to size_t.
    const size_t size = static_cast<size_t>(static_cast<int>(kPacketReadSize) + over);
    first.text.assign(size - ek_test::PackedMessageBytes(first).size(), 'f');
    ASSERT_EQ(ek_test::PackedMessageBytes(first).size(), size);
    EXPECT_EQ(tossBytes(fromLink().message(first).message(Netmail(kLink, kUs, "after")).bytes()), kTossOk);
    const std::vector<std::string> netmail = messages("NETMAIL");
    // At -1 and 0 the first message ends within the buffer and both go to netmail. At +1 its final
    // NUL lies outside, so it goes to BAD, still with its whole text.
    if (over <= 0) {
      ASSERT_EQ(netmail.size(), 2u);
      EXPECT_TRUE(stored("NETMAIL/" + netmail[0]).text == first.text);
      EXPECT_EQ(stored("NETMAIL/" + netmail[1]).text, "after");
      EXPECT_TRUE(messages("BAD").empty());
    } else {
      EXPECT_EQ(onlyText("NETMAIL"), "after");
      ASSERT_EQ(messages("BAD").size(), 1u);
      EXPECT_TRUE(stored("BAD/" + messages("BAD")[0]).text == first.text);
    }
  }
}

// A packet cut inside its last message, without an end marker. A file that
// does not end in a NUL-led pair gets two NUL bytes first, which may end the
// cut string and the next one. A message still incomplete that begins its
// buffer goes to the bad-message directory as far as its strings are
// complete; after a complete message in the same last buffer it is passed
// over; one of no more than its fixed part is the packet's tail.
TEST_F(PacketTossTest, AMessageCutByTheEndOfTheFile) {
  const PacketMessage m = Netmail(kLink, kUs, "Body");
  const std::string packed = ek_test::PackedMessageBytes(m);
  const std::string kNow = "15 Mar 24  12:30:40";
  struct Case {
    // The cut decides whether the repair happens. After "B" the last two bytes are NUL and 'B', a
    // NUL-led pair, so nothing is added and the text stays open. After "Bo" they are 'B' and 'o',
    // so two NUL bytes follow and the message is complete.
    size_t cut;
    // Stored in the netmail directory ("" none): subject and text.
    const char* subject;
    const char* text;
    // Stored in the bad-message directory when first in its buffer: date, to,
    // from, subject and text (no date: none stored).
    std::string badDate;
    const char* badTo;
    const char* badFrom;
    const char* badSubject;
    const char* badText;
  } cases[] = {
      {kPackedFixedSize, "", "", "", "", "", "", ""},
      {kPackedFixedSize + 1, "", "", kNow, "", "", "", ""},                      // "0": the date without NUL
      {packed.find("01 Jan") + 5, "", "", kNow, "", "", "", ""},                 // "01 Ja", repaired
      {packed.find("Sysop") + 1, "", "", m.date, "", "", "", ""},                // "S" without NUL
      {packed.find("John") + 2, "", "", m.date, "Sysop", "Jo", "", ""},          // "Jo", repaired
      {packed.find("Netmail") + 3, "Net", "", "", "", "", "", ""},               // "Net", repaired: text ""
      {packed.find("Body") + 1, "", "", m.date, "Sysop", "John Doe", "Netmail", "B"},  // "B" without NUL
      {packed.find("Body") + 2, "Netmail", "Bo", "", "", "", "", ""},            // "Bo", repaired
  };
  // The same cuts run twice, because where the cut message starts matters: at the start of its
  // buffer its remains go to BAD, after a complete message they are dropped.
  for (bool afterAnother : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "cut " << c.cut << (afterAnother ? " after another" : ""));
      ClearStored(dir);
      PacketBuilder p = fromLink();
      if (afterAnother) p.message(Netmail(kLink, kUs, "before"));
      EXPECT_EQ(tossBytes(p.bytes(false) + packed.substr(0, c.cut)), kTossOk);
      std::vector<std::string> netmail = messages("NETMAIL");
      if (afterAnother) {
        ASSERT_FALSE(netmail.empty());
        EXPECT_EQ(stored("NETMAIL/" + netmail[0]).text, "before");
        // Takes out the message before the cut one, so that the checks below see only what the cut
        // one left.
        netmail.erase(netmail.begin());
      }
      if (*c.subject != '\0') {
        ASSERT_EQ(netmail.size(), 1u);
        StoredFile f = stored("NETMAIL/" + netmail[0]);
        EXPECT_EQ(FieldText(f.header.subject), c.subject);
        EXPECT_EQ(f.text, c.text);
      } else {
        EXPECT_TRUE(netmail.empty());
      }
      const std::vector<std::string> bad = messages("BAD");
      // With another message in front nothing may reach BAD, whatever the row lists for it.
      if (c.badDate.empty() || afterAnother) {
        EXPECT_TRUE(bad.empty());
        continue;
      }
      ASSERT_EQ(bad.size(), 1u);
      StoredFile f = stored("BAD/" + bad[0]);
      // A missing or unreadable date is replaced by the current time, which is kNow in the table;
      // a complete one is kept as sent.
      EXPECT_EQ(FieldText(f.header.date), c.badDate);
      EXPECT_EQ(FieldText(f.header.to), c.badTo);
      EXPECT_EQ(FieldText(f.header.from), c.badFrom);
      EXPECT_EQ(FieldText(f.header.subject), c.badSubject);
      // Compares every byte after the header, so that anything stored beyond the text and its
      // single NUL would show.
      EXPECT_EQ(f.bytes, f.bytes.substr(0, kMsgHeaderSize) + c.badText + std::string(1, '\0'));
    }
  }
}

// A header string running past the end of its buffer: the message is too
// big, its header keeps the strings before the cut one, the rest of the cut
// string is its text, and reading goes on after that string's NUL (here the
// next string, which is no message).
TEST_F(PacketTossTest, AHeaderStringLongerThanABufferMakesTheMessageTooBig) {
  const std::string kNow = "15 Mar 24  12:30:40";
  struct Case {
    // A pointer to member lets one loop overfill a different string in each case.
    std::string PacketMessage::*field;
    std::string date;  // of the stored header
    const char* to;
  } cases[] = {
      {&PacketMessage::date, kNow, ""},
      {&PacketMessage::to, "01 Jan 93  12:00:00", ""},
      {&PacketMessage::subject, "01 Jan 93  12:00:00", "Sysop"},
  };
  for (const Case& c : cases) {
    ClearStored(dir);
    PacketMessage m = Netmail(kLink, kUs, "A text of a few words");
    m.*c.field = std::string(20000, 'L');
    const std::string packed = ek_test::PackedMessageBytes(m);
    // The first 'L' marks where the long string starts, counted from the start of the message,
    // which is also the start of the buffer.
    const size_t start = packed.find('L');
    SCOPED_TRACE(start);
    const std::string bytes = fromLink().message(m).message(Netmail(kLink, kUs, "after")).bytes();
    EXPECT_EQ(tossBytes(bytes), kTossGrunged);
    EXPECT_TRUE(messages("NETMAIL").empty());
    ASSERT_EQ(messages("BAD").size(), 1u);
    StoredFile f = stored("BAD/" + messages("BAD")[0]);
    EXPECT_EQ(FieldText(f.header.date), c.date);
    EXPECT_EQ(FieldText(f.header.to), c.to);
    EXPECT_EQ(FieldText(f.header.subject), "");
    // The buffer holds the first 17280 - start of the 20000 letters, and these are lost. The rest
    // becomes the text: a start of 14, for instance, leaves 14 + 20000 - 17280 = 2734.
    EXPECT_TRUE(f.text == std::string(start + 20000 - kPacketReadSize, 'L'));
    // Reading resumes just past the long string's NUL: the packet header, the string's start, its
    // 20000 letters and 1. What stands there is no message, so the toss ends as grunged and
    // "after" is never reached.
    const size_t next = kPacketHeaderSize + start + 20000 + 1;
    EXPECT_NE(log().find(Format("! Grunged Bundle, ofs=%zu (0x%zx)\r\n", next, next)), std::string::npos) << log();
  }
}

TEST_F(PacketTossTest, GrungedMessageStopsThePacketAfterTheGoodOnes) {
  PacketMessage good = Netmail(kLink, kUs, "good");
  PacketMessage broken = Netmail(kLink, kUs, "broken");
  broken.type = 3;
  std::string bytes = fromLink().message(good).message(broken).message(good).bytes();
  EXPECT_EQ(tossBytes(bytes), kTossGrunged);
  // The logged offset counts from the start of the file and points at the broken message, not
  // behind it. The good message that follows is not tossed, because nothing shows where it would
  // begin.
  const size_t offset = kPacketHeaderSize + ek_test::PackedMessageBytes(good).size();
  EXPECT_NE(log().find(Format("! Grunged Bundle, ofs=%zu (0x%zx)\r\n", offset, offset)), std::string::npos)
      << log();
  EXPECT_EQ(onlyText("NETMAIL"), "good");
}

TEST_F(PacketTossTest, BytesAfterTheEndMarkerAreGrungedFromThirteenOn) {
  // A filler that does not end in NUL bytes gets the two repair bytes first.
  struct Case {
    // The limit holds after the repair: 10 bytes of 0x1a plus 2 make 12 and pass, while 11 plus 2
    // make 13 and are grunged.
    size_t length;
    char filler;
    int result;
  } cases[] = {{0, '\0', kTossOk},       {3, '\0', kTossOk},       {12, '\0', kTossOk},
               {13, '\0', kTossGrunged}, {40, '\0', kTossGrunged}, {10, '\x1a', kTossOk},
               {11, '\x1a', kTossGrunged}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    std::string bytes =
        fromLink().message(Netmail(kLink, kUs, "mail")).bytes() + std::string(c.length, c.filler);
    EXPECT_EQ(tossBytes(bytes), c.result);
  }
  EXPECT_EQ(messages("NETMAIL").size(), std::size(cases));  // tossed every time
}

TEST_F(PacketTossTest, CorruptAndTruncatedPacketsKeepWhatWasTossed) {
  PacketBuilder p = fromLink();
  for (int i = 0; i < 5; ++i) p.message(Echo(kLink, kUs, "AREA.A", "Msg " + std::to_string(i)));
  const std::string whole = p.bytes();
  // Truncated anywhere after the header: no crash, the messages that are
  // complete are stored.
  for (size_t cut = kPacketHeaderSize + 1; cut < whole.size(); cut += 97) {
    SCOPED_TRACE(cut);
    int result = tossBytes(whole.substr(0, cut));
    EXPECT_TRUE(result == kTossOk || result == kTossEmpty) << result;
  }
  // Garbage inside a message: grunged, or tossed as far as it reads.
  std::string garbled = whole;
  // Overwrites 60 bytes with a fixed pattern, so that a failure can be repeated. Both a grunged
  // and a normal result are accepted, but not an I/O failure.
  for (size_t i = 200; i < 260; ++i) garbled[i] = static_cast<char>(i * 7);
  EXPECT_NE(tossBytes(garbled), kTossIoFailure);
  EXPECT_GE(messages("ECHO/A").size(), 1u);
}

TEST_F(PacketTossTest, OverlongHeaderStringsAreCutToTheirFields) {
  PacketMessage m = Netmail(kLink, kUs, "text");
  m.to = std::string(60, 'T');
  m.from = std::string(100, 'F');
  m.subject = std::string(200, 'S');
  m.date = std::string(30, '9');
  EXPECT_EQ(tossBytes(fromLink().message(m).bytes()), kTossOk);
  StoredFile f = stored("NETMAIL/" + messages("NETMAIL").at(0));
  // The stored fields keep room for a NUL: 35 characters for the names and 71 for the subject. The
  // text after the overlong strings must still be found in its right place.
  EXPECT_EQ(FieldText(f.header.to), std::string(35, 'T'));
  EXPECT_EQ(FieldText(f.header.from), std::string(35, 'F'));
  EXPECT_EQ(FieldText(f.header.subject), std::string(71, 'S'));
  EXPECT_EQ(FieldText(f.header.date), "15 Mar 24  12:30:40");  // unreadable: now
  EXPECT_EQ(f.text, "text");
}

// --- Netmail ---------------------------------------------------------------------------

TEST_F(PacketTossTest, NetmailForUsIsStoredWithItsArrivalTime) {
  struct Case {
    bool stripCrash, netSent;
    // The third row gains 0x0008 from netSent: 0x0002 becomes 0x000A. In the last row stripCrash
    // first clears 0x0602 altogether, and netSent then leaves 0x0008 alone. The same 0x0602 is the
    // difference between 0x7613 and 0x7011.
    uint16_t in, stored;
  } cases[] = {
      {false, false, 0xFFFF, 0x7613},  // 0x8000, 0x0800 and the 0xFE13 mask
      {true, false, 0xFFFF, 0x7011},
      {false, true, 0x0002, 0x000A},
      {true, true, 0x0602, 0x0008},
  };
  for (const Case& c : cases) {
    run.cfg.stripCrash = c.stripCrash;
    run.cfg.netSent = c.netSent;
    PacketMessage m = Netmail(kLink, kUs, "Hello\r");
    m.attribute = c.in;
    EXPECT_EQ(tossBytes(fromLink().message(m).bytes()), kTossOk);
    std::vector<std::string> names = messages("NETMAIL");
    // The list is in numeric order, so the last name is the message just tossed.
    StoredFile f = stored("NETMAIL/" + names.back());
    EXPECT_EQ(f.header.attribute, c.stored) << std::hex << c.in;
    EXPECT_EQ(f.header.dateArrivedDate, PackDosDate(2024, 3, 15));
    EXPECT_EQ(f.header.dateArrivedTime, PackDosTime(12, 30, 40));
    EXPECT_EQ(f.header.dateWrittenDate, 0);
    EXPECT_EQ(f.header.origNet, 250);
    EXPECT_EQ(f.header.origNode, 20);
    EXPECT_EQ(f.header.destNode, 10);
  }
  EXPECT_EQ(run.totals.netmail, 4);
  EXPECT_NE(host.console().find("TEST.PKT #0001: NetMail from 2:250/20 -=> #0001 \n"), std::string::npos)
      << host.console();
}

TEST_F(PacketTossTest, NoContentDropsNetmailOfKludgesAndWhiteSpaceOnly) {
  run.cfg.noContent = true;
  struct Case {
    // Kludge lines start with the byte 0x01 and run to the carriage return. One visible character
    // outside them, as in "Hi" or "x", is enough to keep the message.
    const char* text;
    bool stored;
  } cases[] = {
      {"", false},
      {" \t\r\n\v\f", false},
      {"\x01MSGID: 2:250/20 1234\r\x01PID: X\r\r\n", false},
      {"\x01MSGID: 2:250/20 1234\rHi\r", true},
      {"  x", true},
  };
  size_t expected = 0;
  for (const Case& c : cases) {
    tossBytes(fromLink().message(Netmail(kLink, kUs, c.text)).bytes());
    expected += c.stored ? 1 : 0;
    EXPECT_EQ(messages("NETMAIL").size(), expected) << c.text;
  }
  EXPECT_EQ(run.totals.emptyNetmail, 3);
  // All five count as netmail, including the three that are dropped and counted again as empty.
  EXPECT_EQ(run.totals.netmail, 5);
  EXPECT_NE(host.console().find("(Empty message, skipping)\n"), std::string::npos);
}

TEST_F(PacketTossTest, MailForOtherNodesGoesToNetmailInTransit) {
  // A message for another node inside a packet for us.
  PacketMessage transit = Netmail(kLink, kStranger, "for someone else");
  transit.attribute = 0x0001;
  EXPECT_EQ(tossBytes(fromLink().message(transit).bytes()), kTossOk);
  StoredFile f = stored("NETMAIL/1.Msg");
  // The sender's 0x0001 is kept, and 0x00A0 is added to mark mail in transit.
  EXPECT_EQ(f.header.attribute, 0x00A1);
  EXPECT_EQ(f.header.destNode, 99);
  EXPECT_EQ(f.header.dateArrivedDate, PackDosDate(2024, 3, 15));
  EXPECT_EQ(run.totals.notAddressedToUs, 1);
  EXPECT_NE(host.console().find("TEST.PKT #0001: Addr to 2:250/99 -=> NetMail #0001 \n"), std::string::npos)
      << host.console();
}

TEST_F(PacketTossTest, PacketForAnotherNodeIsTossedWholeIntoNetmail) {
  // Nothing is forwarded, so every message goes to netmail in transit, even
  // echomail and netmail addressed to this system.
  run.cfg.secure = true;  // not checked for a packet that is not ours
  run.cfg.passwords = {{kLink, "linkone"}};
  PacketBuilder p(kLink, kStranger);
  p.message(Echo(kLink, kUs, "AREA.A", "echo")).message(Netmail(kLink, kUs, "net"));
  EXPECT_EQ(tossBytes(p.bytes()), kTossOk);
  std::vector<std::string> names = messages("NETMAIL");
  ASSERT_EQ(names.size(), 2u);
  for (const std::string& name : names) {
    // Masks out just the two bits added in transit, so the check does not depend on the senders'
    // attributes.
    EXPECT_EQ(stored("NETMAIL/" + name).header.attribute & 0x00A0, 0x00A0) << name;
  }
  EXPECT_EQ(stored("NETMAIL/1.Msg").text.rfind("AREA:AREA.A\r", 0), 0u);  // unchanged
  EXPECT_TRUE(messages("ECHO/A").empty());
  EXPECT_EQ(run.totals.notAddressedToUs, 2);
}

TEST_F(PacketTossTest, KillOptionDropsOnlyRoutedEchomailWithAPlainAreaLine) {
  run.opt.deleteUnconfiguredRouted = true;
  PacketMessage plain = Echo(kLink, kStranger, "AREA.A", "plain");
  PacketMessage hidden = Echo(kLink, kStranger, "AREA.A", "hidden");
  // The 0x01 byte in front hides the area line from the option, so this message is kept as
  // ordinary routed mail. Both are counted as not addressed to us, the deleted one too.
  hidden.text = "\x01" + hidden.text;
  EXPECT_EQ(tossBytes(fromLink().message(plain).message(hidden).bytes()), kTossOk);
  EXPECT_EQ(onlyText("NETMAIL"), hidden.text);
  EXPECT_NE(host.console().find("(routed echomail) - deleted\n"), std::string::npos);
  EXPECT_EQ(run.totals.notAddressedToUs, 2);
}

TEST(RouteThruTest, MatchesZoneNetAndNode) {
  FaultHost host;
  RunState run(host);
  EXPECT_FALSE(IsRouteThruNode(run, 2, 250, 20));  // empty list
  run.cfg.routeThru = {{2, 250, 20, 0}, {1, 100, 5, 0}};
  EXPECT_TRUE(IsRouteThruNode(run, 2, 250, 20));
  EXPECT_TRUE(IsRouteThruNode(run, 1, 100, 5));
  // Here net and node both match and just the zone differs, so the zone must be part of the
  // comparison, unlike in the password check.
  EXPECT_FALSE(IsRouteThruNode(run, 1, 250, 20));
  EXPECT_FALSE(IsRouteThruNode(run, 2, 250, 21));
}

TEST_F(PacketTossTest, RouteThruSenderIsPackedForItsDestination) {
  // The packet itself is for us and its message for another node. Being listed here, the sender
  // has the mail packed for 2:250/99 instead of stored in NETMAIL.
  run.cfg.routeThru = {kLink};
  run.cfg.outbound = {OutboundArea{"C:\\OUT", 2, {}}};
  EXPECT_EQ(tossBytes(fromLink().message(Netmail(kLink, kStranger, "routed")).bytes()), kTossOk);
  EXPECT_EQ(run.totals.routeThru, 1);
  EXPECT_EQ(run.totals.notAddressedToUs, 0);
  EXPECT_TRUE(messages("NETMAIL").empty());
  // The outgoing packet stays open between messages, so it has to be closed before its file is
  // read.
  CloseOpenPackets(run);
  const std::string packet = dir.readFile("OUT/00fa0063.OUT");
  // The explicit length of 7 keeps the NUL in the search string, so the text must also be properly
  // ended in the packet.
  EXPECT_NE(packet.find(std::string("routed\0", 7)), std::string::npos);
}

// --- Echomail ---------------------------------------------------------------------------

TEST_F(PacketTossTest, EchomailIsStoredInItsAreaWithoutTheAreaLine) {
  PacketMessage m = Echo(kLink, kUs, "area.a", "Hello");  // tag case ignored
  m.attribute = 0xFFFF;
  // The literal is split because a hex escape takes every hex digit that follows, and "\x01A"
  // would be read as one character. The area line has a control byte in front, a space and tab
  // before the tag and a line feed after it, and all of it must be removed.
  m.text = "\x01" "AREA: \tarea.a\r\nLine\r * Origin: x (2:250/20)\r";
  EXPECT_EQ(tossBytes(fromLink().message(m).bytes()), kTossOk);
  StoredFile f = stored("ECHO/A/2.Msg");  // 1.MSG is the high water mark's
  EXPECT_EQ(f.text, "Line\r * Origin: x (2:250/20)\r");
  // Of all sixteen bits set in the packet, just the private bit survives storing.
  EXPECT_EQ(f.header.attribute, kMsgPrivate);
  EXPECT_EQ(FieldText(f.header.subject), "Hello");
  EXPECT_EQ(FieldText(f.header.from), "John Doe");
  EXPECT_EQ(FieldText(f.header.date), "01 Jan 93  12:00:00");
  EXPECT_EQ(f.header.dateWrittenDate, 0);
  EXPECT_EQ(f.header.dateArrivedDate, 0);
  EXPECT_EQ(run.areas.table[0].tossed, 1);
  EXPECT_NE(host.console().find("TEST.PKT #0001: area.a -=> #0002 \n"), std::string::npos) << host.console();
  EXPECT_FALSE(dir.exists("ECHO/A/1.MSG"));
}

TEST_F(PacketTossTest, OpusDateKeepsTheWrittenAndArrivalDates) {
  run.cfg.opusDate = true;
  EXPECT_EQ(tossBytes(fromLink().message(Echo(kLink, kUs, "AREA.A", "x")).bytes()), kTossOk);
  StoredFile f = stored("ECHO/A/2.Msg");
  // These come from the packed date string "01 Jan 93  12:00:00", the arrival fields from the
  // host's clock. Without opusDate both stay 0.
  EXPECT_EQ(f.header.dateWrittenDate, PackDosDate(1993, 1, 1));
  EXPECT_EQ(f.header.dateWrittenTime, PackDosTime(12, 0, 0));
  EXPECT_EQ(f.header.dateArrivedDate, PackDosDate(2024, 3, 15));
  EXPECT_EQ(f.header.dateArrivedTime, PackDosTime(12, 30, 40));
}

TEST_F(PacketTossTest, EchomailThatCannotBeTossedGoesWholeToBadMessages) {
  // Unknown tag, missing directory, passthrough in a toss alone, and a
  // sender that is not a link in secure mode.
  run.cfg.secure = true;
  // This address is linked to AREA.B but not to AREA.A. So of five messages just the last is
  // stored, three count as area not found and one as a security refusal.
  const NetAddress notLinkOfA{2, 250, 30, 0};
  PacketBuilder p(notLinkOfA, kUs);
  p.message(Echo(notLinkOfA, kUs, "NO.SUCH", "1"))
      .message(Echo(notLinkOfA, kUs, "GONE.AREA", "2"))
      .message(Echo(notLinkOfA, kUs, "PASS.AREA", "3"))
      .message(Echo(notLinkOfA, kUs, "AREA.A", "4"))
      .message(Echo(notLinkOfA, kUs, "AREA.B", "5"));
  EXPECT_EQ(tossBytes(p.bytes()), kTossOk);
  std::vector<std::string> bad = messages("BAD");
  ASSERT_EQ(bad.size(), 4u);
  // Unlike in an echo directory, the text keeps its area line here, so that the message can be
  // tossed again later.
  EXPECT_EQ(stored("BAD/" + bad[0]).text, ek_test::EchomailText("NO.SUCH", "Hello", notLinkOfA));
  EXPECT_EQ(stored("BAD/" + bad[3]).text, ek_test::EchomailText("AREA.A", "Hello", notLinkOfA));
  EXPECT_EQ(messages("ECHO/B").size(), 1u);
  EXPECT_EQ(run.totals.areaNotFound, 3);
  EXPECT_EQ(run.totals.security, 1);
  EXPECT_NE(host.console().find("NO.SUCH (Unknown area) -=> Bad_Msgs #0001 \n"), std::string::npos)
      << host.console();
  EXPECT_NE(host.console().find("AREA.A (SECURITY) -=> Bad_Msgs #0004 \n"), std::string::npos);

  // Without a bad-message directory they are dropped.
  run.cfg.messageDirs.resize(1);
  EXPECT_EQ(tossBytes(p.bytes()), kTossOk);
  EXPECT_EQ(messages("BAD").size(), 4u);
  EXPECT_NE(host.console().find("NO.SUCH (Unknown area) -=> Skipping\r\n"), std::string::npos);
}

TEST_F(PacketTossTest, ConsecutiveMessagesOfOneAreaActivateItOnce) {
  PacketBuilder p = fromLink();
  p.message(Echo(kLink, kUs, "GONE.AREA", "1")).message(Echo(kLink, kUs, "GONE.AREA", "2"));
  tossBytes(p.bytes());
  const std::string warning = "Warning: Path 'C:\\Echo\\Gone' does not exist!";
  EXPECT_EQ(Count(log(), warning), 1u) << log();
  // Another area between them, or another packet, activates it again.
  p.message(Echo(kLink, kUs, "AREA.A", "3")).message(Echo(kLink, kUs, "GONE.AREA", "4"));
  tossBytes(p.bytes());
  EXPECT_EQ(Count(log(), warning), 3u);
}

TEST_F(PacketTossTest, EchomailWithoutOriginLineIsDropped) {
  PacketMessage m = Echo(kLink, kUs, "AREA.A", "x");
  // The tear line is no substitute for an origin line, so the message is dropped. It goes to no
  // directory and leaves only the counter and the console line.
  m.text = "AREA:AREA.A\rNo origin here\r--- \r";
  EXPECT_EQ(tossBytes(fromLink().message(m).bytes()), kTossOk);
  EXPECT_TRUE(messages("ECHO/A").empty());
  EXPECT_TRUE(messages("BAD").empty());
  EXPECT_EQ(run.totals.noOrigin, 1);
  EXPECT_NE(host.console().find("AREA.A Missing '* Origin:' line, skipping\n"), std::string::npos);
  // The area line alone: nothing after it, still no origin.
  m.text = "AREA:AREA.A";
  EXPECT_EQ(tossBytes(fromLink().message(m).bytes()), kTossOk);
  EXPECT_EQ(run.totals.noOrigin, 2);
}

TEST_F(PacketTossTest, DuplicatesAreCountedAndSavedWithTheirAreaLine) {
  PacketMessage m = Echo(kLink, kUs, "AREA.A", "Same");
  const std::string bytes = fromLink().message(m).bytes();
  EXPECT_EQ(tossBytes(bytes), kTossOk);
  EXPECT_EQ(tossBytes(bytes), kTossOk);
  EXPECT_EQ(messages("ECHO/A").size(), 1u);
  // Compared with the whole packed text, so the saved copy must have its area line back although
  // the stored one lost it.
  EXPECT_EQ(onlyText("DUPES"), m.text);
  EXPECT_EQ(run.areas.table[0].tossed, 1);
  EXPECT_EQ(run.areas.table[0].dupes, 1);
  EXPECT_NE(host.console().find("AREA.A -=> Duplicate message, saving #0001 \n"), std::string::npos);

  // An empty directory name turns off saving; the duplicate is still detected and counted.
  run.cfg.saveDupesDir.clear();
  EXPECT_EQ(tossBytes(bytes), kTossOk);
  EXPECT_EQ(run.areas.table[0].dupes, 2);
  EXPECT_EQ(messages("DUPES").size(), 1u);
  EXPECT_NE(host.console().find("AREA.A -=> Duplicate message, skipping\n"), std::string::npos);
}

TEST_F(PacketTossTest, TossAndScanHandsMessagesToTheExport) {
  run.opt.runMode = kModeTossScan;
  run.cfg.noPrivateEchomail = true;
  PacketMessage normal = Echo(kLink, kUs, "AREA.A", "normal");
  PacketMessage priv = Echo(kLink, kUs, "AREA.A", "private");
  priv.attribute = kMsgPrivate;
  // PASS.AREA stores nothing, so a private message that is not exported vanishes with just a
  // console line. The one for AREA.A is still stored, as number 3.
  PacketMessage passPriv = Echo(kLink, kUs, "PASS.AREA", "private");
  passPriv.attribute = kMsgPrivate;
  EXPECT_EQ(tossBytes(fromLink().message(normal).message(priv).message(passPriv).bytes()), kTossOk);
  EXPECT_EQ(messages("ECHO/A").size(), 2u);
  EXPECT_NE(host.console().find("PRIVATE AREA.A -=> skipping\nAREA.A -=> #0003 \n"), std::string::npos)
      << host.console();
  EXPECT_NE(host.console().find("PRIVATE PASS.AREA -=> skipping\n"), std::string::npos);
  EXPECT_FALSE(dir.exists("ECHO/P"));
  EXPECT_EQ(run.totals.areaNotFound, 0);
  // The exported message is above the high water mark no longer.
  SaveDupeArea(run);
  MsgHeader mark;
  std::string hwm = dir.readFile("ECHO/A/1.MSG");
  ASSERT_EQ(hwm.size(), 256u);
  DecodeMsgHeader(reinterpret_cast<const uint8_t*>(hwm.data()), mark);
  // The mark is a message header whose replyTo holds a message number. It stands at 2, the
  // exported message, and not at 3, the private one that was stored but skipped.
  EXPECT_EQ(mark.replyTo, 2);
}

TEST_F(PacketTossTest, TossAndScanForwardsPassthroughMailWithoutStoringIt) {
  run.opt.runMode = kModeTossScan;
  EXPECT_EQ(tossBytes(fromLink().message(Echo(kLink, kUs, "PASS.AREA", "subject", "passing through")).bytes()), kTossOk);
  EXPECT_FALSE(dir.exists("ECHO/P"));
  EXPECT_TRUE(messages("BAD").empty());
  // In a plain toss the same area sends its mail to BAD. Here the scan half passes it on, so it is
  // neither stored nor refused.
  EXPECT_NE(host.console().find("PASS.AREA -=> Passthrough  \n"), std::string::npos) << host.console();
}

// --- Failures -----------------------------------------------------------------------------

TEST_F(PacketTossTest, PacketWithAMessageThatCouldNotBeStoredIsKept) {
  // Creating files fails for paths with NETMAIL in them, so just the first message is hit. The
  // result is an I/O failure although the echomail went in, which tells the caller not to delete
  // the packet.
  host.failCreate("NETMAIL");
  PacketBuilder p = fromLink();
  p.message(Netmail(kLink, kUs, "lost?")).message(Echo(kLink, kUs, "AREA.A", "kept"));
  EXPECT_EQ(tossBytes(p.bytes()), kTossIoFailure);
  EXPECT_NE(log().find("!Error: Can't create message\r\n"), std::string::npos);
  EXPECT_EQ(messages("ECHO/A").size(), 1u);  // the rest is still tossed
}

TEST_F(PacketTossTest, FullDiskEndsWithCodeThreeAndKeepsThePacket) {
  PacketBuilder p = fromLink();
  for (int i = 0; i < 3; ++i) p.message(Echo(kLink, kUs, "AREA.A", "Msg " + std::to_string(i)));
  put("FULL.PKT", p.bytes());
  host.shortWriteAfter(400, "ECHO");  // room for the first message only
  // The toss ends the process, so it runs in a child. The counters in this process stay as they
  // were, but the files the child wrote are on disk and can be checked below.
  EXPECT_EXIT(toss("FULL.PKT"), ::testing::ExitedWithCode(3), "");
  EXPECT_EQ(dir.readFile("IN/FULL.PKT"), p.bytes());
  EXPECT_TRUE(dir.exists("ECHO/A/2.Msg"));
}

}  // namespace
}  // namespace ek
