/*
 * Checks the reading of the areas file at two levels. Text functions split one line into
 * directory, tag and links, or take the origin text from a line. File readers deliver lines with
 * their byte positions, in sequence or from a stored position, and both ways must give the same
 * text. That agreement lets a caller keep only a position and fetch the line later.
 */
#include "config/areas_line.h"

#include <gtest/gtest.h>

#include "config/area_table.h"
#include "platform/posix_host.h"
#include "support/scratch_dir.h"

namespace ek {
namespace {

// The defaults let a refused line be written as just its text and false; its other fields are not
// compared.
struct LineCase {
  const char* line;
  bool isArea;
  bool passthrough = false;
  const char* directory = "";
  const char* tag = "";
  const char* links = "";
};

// A leading "#" marks passthrough, and ";" or "%" ends the useful text wherever it stands. A "-"
// refuses the line only at its start, so "-TAG" is a valid tag. The links keep the blank in front
// of them.
TEST(AreasLineTest, ParseAreaLineTakesDirectoryTagAndLinks) {
  const LineCase cases[] = {
      {"C:\\Fido\\Net NET 1:2/3 4", true, false, "C:\\Fido\\Net", "NET", " 1:2/3 4"},
      {" \tC:\\A\\\tTAG", true, false, "C:\\A", "TAG", ""},
      {"# C:\\P PASS 1:2/3", true, true, "C:\\P", "PASS", " 1:2/3"},
      {"#C:\\P PASS", true, true, "C:\\P", "PASS", ""},
      {"C:\\D TAG;note 1:2/3", true, false, "C:\\D", "TAG", ""},
      {"C:\\D TAG 1:2/3 % 1:9/9 ; more", true, false, "C:\\D", "TAG", " 1:2/3 "},
      {"C:\\D -TAG", true, false, "C:\\D", "-TAG", ""},
      {"", false},
      {"   \t ", false},
      {"; C:\\D TAG 1:2/3", false},
      {"% C:\\D TAG 1:2/3", false},
      {"  -C:\\D TAG 1:2/3", false},
      {"C:\\OnlyDirectory", false},
      {"C:\\D ;TAG 1:2/3", false},
      {"#", false},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.line);
    AreaLineFields fields;
    ASSERT_EQ(ParseAreaLine(c.line, fields), c.isArea);
    if (!c.isArea) continue;
    EXPECT_EQ(fields.passthrough, c.passthrough);
    EXPECT_EQ(fields.directory, c.directory);
    EXPECT_EQ(fields.tag, c.tag);
    EXPECT_EQ(fields.links, c.links);
  }
}

// The directory has 203 characters and the tag 200. The cut-off rest of each word must be skipped,
// or it would turn up as the tag or in the links.
TEST(AreasLineTest, LongTagAndDirectoryAreCut) {
  std::string directory = "C:\\" + std::string(200, 'd');
  std::string tag(200, 'T');
  AreaLineFields fields;
  ASSERT_TRUE(ParseAreaLine(directory + " " + tag + " 1:2/3", fields));
  EXPECT_EQ(fields.directory, directory.substr(0, kMaxAreaWordLength));
  EXPECT_EQ(fields.tag, tag.substr(0, kMaxAreaWordLength));
  EXPECT_EQ(fields.links, " 1:2/3");
}

// The cut to 60 characters comes before the trimming of blanks: 59 "x" and two blanks are cut to
// 59 "x" and one blank, which then goes, leaving 59.
TEST(AreasLineTest, OriginTextIsWhatStandsBeforeTheBang) {
  std::string long70(70, 'o');
  const std::pair<std::string, std::string> cases[] = {
      {long70 + "!Sysop Name", long70.substr(0, 60)},
      {"My BBS, somewhere   !Sysop", "My BBS, somewhere"},
      {"No bang here   ", "No bang here"},
      {"!Only a name", ""},
      {std::string(59, 'x') + "  more text!", std::string(59, 'x')},
  };
  for (const auto& [line, origin] : cases) EXPECT_EQ(OriginTextOf(line), origin) << line;
}

class AreasLineFileTest : public ::testing::Test {
 protected:
  // Each call overwrites the same file. Callers check the pointer before they use it.
  std::unique_ptr<File> fileWith(const std::string& bytes) {
    dir_.writeFile("lines.txt", bytes);
    return host_.open(dir_.path("lines.txt"), OpenMode::Read);
  }

  // Every line and its position, as the sequential reader gives them.
  std::vector<std::pair<std::string, uint32_t>> readAll(File& file) {
    std::vector<std::pair<std::string, uint32_t>> lines;
    AreasLineReader reader(file);
    std::string line;
    uint32_t position = 0;
    while (reader.next(line, position)) lines.emplace_back(line, position);
    return lines;
  }

  ScratchDir dir_;
  PosixHost host_;
};

TEST_F(AreasLineFileTest, LineEndsAndCtrlZ) {
  using Lines = std::vector<std::pair<std::string, uint32_t>>;
  // Positions count the line end bytes: "first" and its two take 7, "second" and its one take 7
  // more, so the empty line is at 14. Ctrl-Z ends the file even in mid-line. The literals are
  // split after it because "c" and "a" would be read as more hex digits.
  const std::pair<std::string, Lines> cases[] = {
      {"first\r\nsecond\n\nlast", {{"first", 0}, {"second", 7}, {"", 14}, {"last", 15}}},
      {"a\r\nb\r\n\x1A", {{"a", 0}, {"b", 3}}},
      {"a\nb\x1A" "c d\n", {{"a", 0}, {"b", 2}}},
      {"\x1A" "a\n", {}},
      {"", {}},
      {"only\r\n", {{"only", 0}}},
  };
  for (const auto& [bytes, expected] : cases) {
    auto file = fileWith(bytes);
    ASSERT_TRUE(file);
    EXPECT_EQ(readAll(*file), expected) << bytes;
  }
}

TEST_F(AreasLineFileTest, OverlongLineIsCutAndItsRestPassedOver) {
  std::string full(kMaxAreaLineLength, 'x');
  std::string bytes = full + "\r\n" + full + "yyyy 1:2/3\r\nnext\n";
  auto file = fileWith(bytes);
  ASSERT_TRUE(file);
  auto lines = readAll(*file);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].first, full);
  EXPECT_EQ(lines[1].first, full);
  // The first line is exactly at the limit and stays whole; its two line end bytes give the + 2.
  EXPECT_EQ(lines[1].second, kMaxAreaLineLength + 2);
  EXPECT_EQ(lines[2].first, "next");
  // "next" and its line feed are the last 5 bytes.
  EXPECT_EQ(lines[2].second, bytes.size() - 5);
}

// Lines of every length around the limits, across many reads of the
// sequential reader, come back the same from their positions.
TEST_F(AreasLineFileTest, PositionedReadMatchesSequentialRead) {
  std::string bytes;
  for (int i = 0; i < 400; ++i) {
    // Lengths run from 0 to 1099, and neighbouring lines use different letters, so text from the
    // wrong line shows up.
    bytes += std::string(static_cast<size_t>(i * 7 % 1100), static_cast<char>('a' + i % 26));
    bytes += i % 3 == 0 ? "\n" : "\r\n";
  }
  bytes += "last line";
  // Guards the test data: it must exceed 196608 bytes to make the sequential reader read
  // repeatedly.
  ASSERT_GT(bytes.size(), 64u * 1024u * 3u);
  auto file = fileWith(bytes);
  ASSERT_TRUE(file);
  auto lines = readAll(*file);
  // 400 generated lines and the last one, which has no line end.
  ASSERT_EQ(lines.size(), 401u);
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_LE(lines[i].first.size(), kMaxAreaLineLength);
    std::string again;
    // The same file has just been read to its end, so the call has to find the position by itself.
    ASSERT_TRUE(ReadAreaLineAt(*file, lines[i].second, again));
    EXPECT_EQ(again, lines[i].first);
  }
  EXPECT_EQ(lines.back().first, "last line");
  std::string none;
  // A position at the very end of the file holds no line.
  EXPECT_FALSE(ReadAreaLineAt(*file, static_cast<uint32_t>(bytes.size()), none));
}

}  // namespace
}  // namespace ek
