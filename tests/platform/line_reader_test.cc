/*
 * Checks how LineReader splits a file into lines under the CR rule and the LF rule, and what
 * position it reports after a read. The fixture writes bytes to a temporary directory, opens them
 * through DosFs and attaches the one shared reader, which the tests then drive with ReadLine, Seek
 * and Discard. Positions count from 1 and name the next byte to read. The last tests use input
 * that makes line ends and long lines cross block ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos_fs.h"
#include "support/test_app.h"

namespace kv {
namespace {

struct ReaderFixture : ::testing::Test {
  test::TempDir dir;
  DosFs fs{{{'C', dir.path()}}, 'C', ""};
  DosFile file;
  LineReader reader;

  // Table tests call this once per case with the same file and reader, so opening and attaching
  // again must start at position 1 and forget an earlier end. An ASSERT here leaves only this
  // helper, not the calling test.
  void Open(const std::string& bytes) {
    dir.Write("f.txt", bytes);
    ASSERT_EQ(fs.Open("C:\\F.TXT", OpenMode::Read, file), 0);
    reader.Attach(&file);
  }
  std::vector<std::string> All(bool lf_only) {
    std::vector<std::string> out;
    std::string line;
    while (reader.ReadLine(line, lf_only)) out.push_back(line);
    return out;
  }
};

using V = std::vector<std::string>;

TEST_F(ReaderFixture, CrRule) {
  struct Case {
    std::string bytes;
    V lines;
  } cases[] = {
      {"", {}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\nb", {"a", "b"}},
      {"a\rb\rc", {"a", "b", "c"}},              // CR alone ends a line
      {"a\nb\r\nc", {"a\nb", "c"}},              // LF alone stays in the line
      {"a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"a\r\r\nb", {"a", "", "b"}},              // one LF after a CR only
      {"a\r\n\n", {"a", "\n"}},
      {"a\r\nb\x1a" "c\r\nd\r\n", {"a", "b"}},   // ^Z ends the text
      {"a\r\n\x1a\r\nrest", {"a"}},
      {"\x1a", {}},
  };
  for (const auto& c : cases) {
    Open(c.bytes);
    EXPECT_EQ(All(false), c.lines) << testing::PrintToString(c.bytes);
    // This holds too where ^Z stopped the reading with bytes still behind it, as in the case that
    // ends in rest.
    EXPECT_TRUE(reader.AtEnd());
  }
}

TEST_F(ReaderFixture, LfRuleDropsOnlyTheCrBeforeLf) {
  const std::string across(LineReader::kBlock - 1, 'a');  // CR last in a block, LF first
  struct Case {
    std::string bytes;
    V lines;
  } cases[] = {
      {"", {}},
      {"a\nb\n", {"a", "b"}},
      {"a\r\nb", {"a", "b"}},
      {"a\rb\n", {"a\rb"}},                  // a stray CR stays in the line
      {"a\r\r\nb\n", {"a\r", "b"}},
      {"\r\n\r\n", {"", ""}},
      {"a\r", {"a\r"}},                       // no LF after it: part of the last line
      {"a\x1a" "b\n", {"a\x1a" "b"}},
      {"\n\n", {"", ""}},
      {across + "\r\nb\n", {across, "b"}},
  };
  for (const auto& c : cases) {
    Open(c.bytes);
    EXPECT_EQ(All(true), c.lines) << testing::PrintToString(c.bytes.substr(0, 20));
  }
  // Kept to a length, the line still loses its CR and not a byte more.
  Open("abcd\r\nab\r\n");
  std::string line;
  int64_t length = 0;
  ASSERT_TRUE(reader.ReadLine(line, true, 3, &length));
  EXPECT_EQ(line, "abc");
  EXPECT_EQ(length, 4);
  ASSERT_TRUE(reader.ReadLine(line, true, 3, &length));
  EXPECT_EQ(line, "ab");
  EXPECT_EQ(length, 2);
  // The first line takes 6 bytes and the second 4, so the next byte would be 11.
  EXPECT_EQ(reader.Position(), 11);
}

TEST_F(ReaderFixture, PositionIsOneBasedNextByte) {
  Open("ab\r\ncd\r\nef");
  std::string line;
  EXPECT_EQ(reader.Position(), 1);
  ASSERT_TRUE(reader.ReadLine(line, false));
  EXPECT_EQ(reader.Position(), 5);
  ASSERT_TRUE(reader.ReadLine(line, false));
  EXPECT_EQ(reader.Position(), 9);
  ASSERT_TRUE(reader.ReadLine(line, false));
  EXPECT_EQ(line, "ef");
  EXPECT_EQ(reader.Position(), 11);
  EXPECT_FALSE(reader.ReadLine(line, false));
  reader.Seek(5);
  ASSERT_TRUE(reader.ReadLine(line, false));
  EXPECT_EQ(line, "cd");
  reader.Seek(2);
  ASSERT_TRUE(reader.ReadLine(line, false));
  EXPECT_EQ(line, "b");
}

TEST_F(ReaderFixture, DiscardSeesWritesMadeMeanwhile) {
  dir.Write("f.txt", "ab\r\ncd\r\n");
  ASSERT_EQ(fs.Open("C:\\F.TXT", OpenMode::ReadWrite, file), 0);
  reader.Attach(&file);
  std::string line;
  ASSERT_TRUE(reader.ReadLine(line, false));
  ASSERT_EQ(file.WriteAt(5, "XY"), 0);
  reader.Seek(5);
  // The first read may already have buffered cd, and moving the position need not drop it. Discard
  // makes the next read fetch the bytes from the file.
  reader.Discard();
  ASSERT_TRUE(reader.ReadLine(line, false));
  EXPECT_EQ(line, "XY");
}

TEST_F(ReaderFixture, SeekPastCtrlZReadsAgain) {
  Open("a\x1a" "b\r\n");
  std::string line;
  ASSERT_TRUE(reader.ReadLine(line, false));
  EXPECT_EQ(line, "a");
  EXPECT_EQ(reader.Position(), 2);  // at the ^Z
  EXPECT_TRUE(reader.AtEnd());
  // With true, ^Z is an ordinary byte, as under the LF rule, and four bytes are left to read.
  EXPECT_FALSE(reader.AtEnd(true));
  reader.Seek(3);
  EXPECT_FALSE(reader.AtEnd());
  ASSERT_TRUE(reader.ReadLine(line, false));
  EXPECT_EQ(line, "b");
}

TEST_F(ReaderFixture, CrLfAcrossBlockBoundary) {
  std::string first(LineReader::kBlock - 1, 'x');
  Open(first + "\r\nnext\r\n");
  std::string line;
  ASSERT_TRUE(reader.ReadLine(line, false));
  EXPECT_EQ(line, first);
  // The kBlock - 1 letters and two end bytes make kBlock + 1, so the next line starts one further
  // on.
  EXPECT_EQ(reader.Position(), int64_t(LineReader::kBlock) + 2);
  ASSERT_TRUE(reader.ReadLine(line, false));
  EXPECT_EQ(line, "next");
  EXPECT_FALSE(reader.ReadLine(line, false));
}

TEST_F(ReaderFixture, LinesSpanningBlocks) {
  // Lines of 1000 bytes never line up with the block size.
  std::string bytes;
  V expect;
  for (int i = 0; i < 800; ++i) {
    // The number in front makes each line different, so a lost or repeated one shows.
    std::string l = std::to_string(i) + std::string(997, char('a' + i % 26));
    expect.push_back(l);
    bytes += l + (i % 2 ? "\r\n" : "\r");
  }
  Open(bytes);
  EXPECT_EQ(All(false), expect);
  EXPECT_EQ(reader.Position(), int64_t(bytes.size()) + 1);
}

TEST_F(ReaderFixture, HugeLineWithoutEnd) {
  std::string big(3 * LineReader::kBlock + 123, 'y');
  Open(big + "\ntail");
  std::string line;
  ASSERT_TRUE(reader.ReadLine(line, true));
  EXPECT_EQ(line.size(), big.size());
  ASSERT_TRUE(reader.ReadLine(line, true));
  EXPECT_EQ(line, "tail");
  EXPECT_FALSE(reader.ReadLine(line, true));
  reader.Seek(1);
  ASSERT_TRUE(reader.ReadLine(line, false));  // CR rule: the LF stays, to the end
  // The five extra bytes are the LF and tail.
  EXPECT_EQ(line.size(), big.size() + 5);
}

}  // namespace
}  // namespace kv
