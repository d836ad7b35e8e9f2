/*
 * Checks how the written form of a path, DOS, POSIX or bare, decides its treatment. The paths of a
 * node vote on one form for the node. Showing and joining then go by a path's own form, and fall
 * back on the node's form when the path is bare.
 */
#include "base/path_text.h"

#include <gtest/gtest.h>

namespace ek {
namespace {

TEST(FormOfPath, DriveOrBackslashIsDosSlashIsPosixNoSeparatorIsBare) {
  struct Case {
    const char* path;
    WrittenForm form;
  } cases[] = {
      {"C:\\Fido\\Netmail", WrittenForm::kDos}, {"c:", WrittenForm::kDos},
      {"C:/fido/in", WrittenForm::kDos},        {"fido\\in", WrittenForm::kDos},
      {"/srv/node/in", WrittenForm::kPosix},    {"log/ek.log", WrittenForm::kPosix},
      {"./in", WrittenForm::kPosix},            {"Areas.Bbs", WrittenForm::kBare},
      {".", WrittenForm::kBare},                {"", WrittenForm::kBare},
      {"1:2", WrittenForm::kBare},  // no letter before the colon: no drive
  };
  for (const auto& c : cases) EXPECT_EQ(FormOfPath(c.path), c.form) << c.path;
}

TEST(PathFormVote, PosixOnlyWhenNoPathIsInDosForm) {
  PathFormVote vote;
  // With no votes, or with bare names alone, the answer is DOS.
  EXPECT_EQ(vote.form(), PathForm::kDos);
  vote.add("areas.bbs");
  EXPECT_EQ(vote.form(), PathForm::kDos);
  vote.add("/srv/node/netmail");
  EXPECT_EQ(vote.form(), PathForm::kPosix);
  // A bare name carries no vote, so the POSIX result stands.
  vote.add("rivazid.dat");
  EXPECT_EQ(vote.form(), PathForm::kPosix);
  vote.add("C:\\Out");
  EXPECT_EQ(vote.form(), PathForm::kDos);
  // One DOS path settles the matter: a later POSIX path does not win it back, so the order of the
  // calls does not change the final form.
  vote.add("/srv/node/out");
  EXPECT_EQ(vote.form(), PathForm::kDos);
}

// The node's form matters only for the bare "areas.bbs", which is capitalised on a DOS node and
// left alone on a POSIX one.
TEST(ShownPath, PosixPathsAsWrittenOthersCapitalised) {
  struct Case {
    PathForm node;
    const char* path;
    const char* shown;
  } cases[] = {
      {PathForm::kDos, "c:\\fido\\areas.bbs", "C:\\Fido\\Areas.Bbs"},
      {PathForm::kPosix, "c:\\fido\\areas.bbs", "C:\\Fido\\Areas.Bbs"},
      {PathForm::kDos, "/tmp/Node/areas.bbs", "/tmp/Node/areas.bbs"},
      {PathForm::kPosix, "/tmp/Node/areas.bbs", "/tmp/Node/areas.bbs"},
      {PathForm::kDos, "areas.bbs", "Areas.Bbs"},
      {PathForm::kPosix, "areas.bbs", "areas.bbs"},
  };
  for (const auto& c : cases) EXPECT_EQ(ShownPath(c.node, c.path), c.shown) << c.path;
}

// A bare directory such as "." takes the node's separator. A trailing backslash is not looked for,
// so "C:\Fido\" gets a second one, while the root "/" does not get a second slash.
TEST(JoinPath, SeparatorFollowsHowTheDirectoryIsShown) {
  struct Case {
    PathForm node;
    const char* directory;
    const char* name;
    const char* joined;
  } cases[] = {
      // DOS form: exactly the texts the system always made.
      {PathForm::kDos, "C:\\Fido\\Inbound", "10000000.PKT", "C:\\Fido\\Inbound\\10000000.PKT"},
      {PathForm::kDos, ".", "50000000.pkt", ".\\50000000.pkt"},
      {PathForm::kDos, "C:", "Ek.Cfg", "C:\\Ek.Cfg"},
      {PathForm::kDos, "C:\\Fido\\", "Ek.Cfg", "C:\\Fido\\\\Ek.Cfg"},
      {PathForm::kPosix, "C:\\Fido\\Net", "2.Msg", "C:\\Fido\\Net\\2.Msg"},
      // POSIX form: "/" and the current directory in the same form.
      {PathForm::kPosix, "/tmp/node/inbound", "10000000.pkt", "/tmp/node/inbound/10000000.pkt"},
      {PathForm::kDos, "/tmp/node/inbound", "10000000.pkt", "/tmp/node/inbound/10000000.pkt"},
      {PathForm::kPosix, ".", "50000000.pkt", "./50000000.pkt"},
      {PathForm::kPosix, "netmail", "2.Msg", "netmail/2.Msg"},
      {PathForm::kPosix, "/", "x", "/x"},
      // No directory: the name alone.
      {PathForm::kDos, "", "x.pkt", "x.pkt"},
      {PathForm::kPosix, "", "x.pkt", "x.pkt"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JoinPath(c.node, c.directory, c.name), c.joined) << c.directory;
  }
}

// The path ends at the first blank, then one trailing separator of its own form goes. "/" stays,
// since nothing would be left of it.
TEST(WrittenPath, FirstWordTrimmedLetterCaseKept) {
  struct Case {
    const char* text;
    const char* path;
  } cases[] = {
      {"  C:\\FD\\NetMail\\  rest", "C:\\FD\\NetMail"},
      {" /tmp/Node/In/ ", "/tmp/Node/In"},
      {"/", "/"},
      {"log/", "log"},
      {"C:/Fido/", "C:/Fido/"},  // a DOS-form path loses only a trailing "\"
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(WrittenPath(c.text), c.path) << c.text;
}

}  // namespace
}  // namespace ek
