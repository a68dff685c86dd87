// The bounded line reader against the unbounded one: the same lines and positions
// for both line rules, and a bounded memory for long lines.
#include "platform/dos_fs.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/dos_fs.h"
#include "support/test_app.h"
#include "support/typical_files.h"

namespace kv {
namespace {

// Two handles on one file keep the readers independent: one returns whole lines, the other is held
// to three bytes per line. After each read both must agree on success, text, full length and
// position, so a drift shows at the line where it starts.
TEST(LineReaderBlocks, SameLinesAsLineReader) {
  test::TestApp t;
  std::mt19937 rng(7);
  const char alphabet[] = {'a', 'b', '\r', '\n', 0x1a, ' ', '\0', '.'};
  for (int round = 0; round < 200; ++round) {
    size_t n = rng() % 2000;
    if (round % 20 == 0) n = LineReader::kBlock + rng() % 50;  // lines across blocks
    std::string data(n, 'x');
    // Three bytes in four are a plain x, and the rest are drawn evenly from the eight in the
    // alphabet, so a CR or an LF each comes about once in 32 bytes, and CR LF pairs, lone ends and
    // ^Z can all turn up.
    for (char& c : data) c = rng() % 4 ? 'x' : alphabet[rng() % sizeof alphabet];
    t.dir.Write("F", data);
    for (bool lf : {false, true}) {
      DosFile a, b;
      ASSERT_EQ(t.fs.Open("C:\\F", OpenMode::Read, a), 0);
      ASSERT_EQ(t.fs.Open("C:\\F", OpenMode::Read, b), 0);
      LineReader want(&a);
      LineReader got;
      got.Attach(&b);
      std::string lw, lg;
      for (int line = 0;; ++line) {
        bool w = want.ReadLine(lw, lf);
        int64_t length = -1;
        // The cap cuts only the stored text, while length still counts the full line: abcd gives
        // abc and 4.
        bool g = got.ReadLine(lg, lf, 3, &length);
        ASSERT_EQ(w, g) << round << " " << lf << " line " << line;
        if (!w) break;
        EXPECT_EQ(lg, lw.substr(0, 3));
        EXPECT_EQ(length, int64_t(lw.size()));
        EXPECT_EQ(got.Position(), want.Position());
      }
    }
  }
}

// Bytes of a file of random lines: mostly 'x', one in five a line end, ^Z or blank; up
// to 3000 bytes, or every `long_every` rounds two blocks and a few bytes.
std::string RandomLines(std::mt19937& rng, int round, int long_every) {
  const char alphabet[] = {'\r', '\n', 0x1a, ' '};
  size_t n = rng() % 3000;
  if (round % long_every == 0) n = LineReader::kBlock * 2 + rng() % 50;
  std::string data(n, 'x');
  for (char& c : data) c = rng() % 5 ? 'x' : alphabet[rng() % sizeof alphabet];
  return data;
}

// Line starts gathered in one go match a line-by-line read, bound and all.
TEST(LineReaderBlocks, LineStartsMatchReadLine) {
  test::TestApp t;
  std::mt19937 rng(11);
  for (int round = 0; round < 200; ++round) {
    const std::string data = RandomLines(rng, round, 25);
    const size_t n = data.size();
    t.dir.Write("F", data);
    const int64_t from = 1 + int64_t(n ? rng() % n : 0);
    const int64_t until = rng() % 3 ? 0 : from + int64_t(rng() % 200);
    for (bool lf : {false, true}) {
      DosFile a, b;
      ASSERT_EQ(t.fs.Open("C:\\F", OpenMode::Read, a), 0);
      ASSERT_EQ(t.fs.Open("C:\\F", OpenMode::Read, b), 0);
      LineReader one, all;
      one.Attach(&a);
      all.Attach(&b);
      one.Seek(from);
      all.Seek(from);
      std::vector<int64_t> want, got;
      bool want_reached = false;
      std::string line;
      while (!(until && one.Position() >= until)) {
        const int64_t start = one.Position();
        if (!one.ReadLine(line, lf, 0)) break;
        want.push_back(start);
        want_reached = until && one.Position() >= until;
      }
      bool reached = all.LineStarts(lf, until, got, 1 << 20);
      ASSERT_EQ(got, want) << round << " " << lf;
      EXPECT_EQ(reached, want_reached) << round << " " << lf;
      EXPECT_EQ(all.Position(), one.Position()) << round << " " << lf;
    }
  }
}

// The files a line table is made of, each read both ways with both line rules, and with
// the table cut short.
TEST(LineReaderBlocks, LineStartsOfTypicalFiles) {
  test::TestApp t;
  std::vector<test::TypicalFile> cases = test::TypicalFiles(20000);
  std::string boundary(LineReader::kBlock - 1, 'b');
  cases.push_back({"CR LF split by a block end", boundary + "\r\nnext\r\n"});
  for (const auto& c : cases) {
    t.dir.Write("F", c.data);
    for (bool lf_rule : {false, true}) {
      for (size_t max_size : {size_t(1), size_t(4097), size_t(1) << 22}) {
        DosFile a, b;
        ASSERT_EQ(t.fs.Open("C:\\F", OpenMode::Read, a), 0);
        ASSERT_EQ(t.fs.Open("C:\\F", OpenMode::Read, b), 0);
        LineReader one(&a), all(&b);
        std::vector<int64_t> want, got;
        std::string line;
        // A full table stops the loop before another read, so the position comparison below also
        // fails if LineStarts leaves its reader beyond the last line it stored.
        while (want.size() < max_size) {
          const int64_t start = one.Position();
          if (!one.ReadLine(line, lf_rule, 0)) break;
          want.push_back(start);
        }
        all.LineStarts(lf_rule, 0, got, max_size);
        EXPECT_EQ(got, want) << c.name << (lf_rule ? ", LF rule" : ", CR rule") << ", max " << max_size;
        EXPECT_EQ(all.Position(), one.Position()) << c.name;
      }
    }
  }
}

// Lines as views into the block: the same lines, lengths and positions as copied ones,
// on random bytes (lines across blocks, a CR at a block's end, ^Z, 4096 line ends in a
// block and more), on the typical files, and after seeks back into a block.
TEST(LineReaderBlocks, ViewsMatchCopiedLines) {
  test::TestApp t;
  std::mt19937 rng(23);
  struct Case {
    std::string name, data;
  };
  std::vector<Case> cases;
  for (const test::TypicalFile& f : test::TypicalFiles(20000)) cases.push_back({f.name, f.data});
  cases.push_back({"CR LF split by a block end", std::string(LineReader::kBlock - 1, 'b') + "\r\nnext\r\n"});
  cases.push_back({"CR ending a block", std::string(LineReader::kBlock - 1, 'b') + "\rnext\r"});
  cases.push_back({"many line ends in a block", std::string(20000, '\n') + std::string(20000, '\r')});
  for (int round = 0; round < 60; ++round)
    cases.push_back({"random " + std::to_string(round), RandomLines(rng, round, 10)});
  for (const auto& c : cases) {
    t.dir.Write("F", c.data);
    for (bool lf : {false, true}) {
      SCOPED_TRACE(c.name + (lf ? ", LF rule" : ", CR rule"));
      DosFile a, b;
      ASSERT_EQ(t.fs.Open("C:\\F", OpenMode::Read, a), 0);
      ASSERT_EQ(t.fs.Open("C:\\F", OpenMode::Read, b), 0);
      LineReader want(&a), got(&b);
      std::string lw;
      std::string_view lg;
      for (int line = 0;; ++line) {
        // Now and then both go back into the lines just read (a few times only, so the
        // read always ends).
        if (line % 97 == 50 && line < 1000) {
          const int64_t to = std::max<int64_t>(1, want.Position() - int64_t(rng() % 300));
          want.Seek(to);
          got.Seek(to);
        }
        int64_t lw_length = -1, lg_length = -1;
        const bool w = want.ReadLine(lw, lf, 64, &lw_length);
        const bool g = got.NextLine(lg, lf, 64, &lg_length);
        ASSERT_EQ(w, g) << "line " << line;
        if (!w) break;
        ASSERT_EQ(std::string(lg), lw) << "line " << line;
        ASSERT_EQ(lg_length, lw_length) << "line " << line;
        ASSERT_EQ(got.Position(), want.Position()) << "line " << line;
      }
    }
  }
}

TEST(LineReaderBlocks, SeekAndWholeLines) {
  test::TestApp t;
  t.dir.Write("F", "one\r\ntwo\r\nthree");
  DosFile f;
  ASSERT_EQ(t.fs.Open("C:\\F", OpenMode::Read, f), 0);
  LineReader r;
  r.Attach(&f);
  // The first line and its CR LF fill positions 1 to 5, so 6 is the t of two.
  r.Seek(6);
  std::string line;
  ASSERT_TRUE(r.ReadLine(line, false, std::string::npos));
  EXPECT_EQ(line, "two");
  ASSERT_TRUE(r.ReadLine(line, false, std::string::npos));
  EXPECT_EQ(line, "three");
  EXPECT_FALSE(r.ReadLine(line, false, std::string::npos));
}

}  // namespace
}  // namespace kv
