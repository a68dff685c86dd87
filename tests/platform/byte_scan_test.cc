// The block sweep that finds line ends must give exactly what a byte-by-byte look gives,
// at every length around the vector widths and with the output cut short.
#include "platform/byte_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace kv {
namespace {

// The reference answer walks the bytes in order and stops once cap positions are held, so a cut
// result is the first cap hits in ascending order. Passing the same byte twice makes it a one-byte
// search.
std::vector<uint32_t> Naive(const std::string& s, char a, char b, size_t cap) {
  std::vector<uint32_t> r;
  for (size_t i = 0; i < s.size() && r.size() < cap; ++i)
    if (s[i] == a || s[i] == b) r.push_back(uint32_t(i));
  return r;
}

TEST(FindEvery, SameAsByteByByte) {
  // A fixed seed gives the same strings on each run, so a failure can be repeated.
  std::mt19937 rng(5);
  for (size_t n : {0, 1, 15, 16, 17, 31, 32, 33, 63, 64, 65, 100, 1000, 5000}) {
    for (int density : {0, 1, 8, 100}) {
      std::string s(n, 'a');
      // At density 8 about 8 bytes in 100 become hits, two thirds of them newlines and one third
      // 0x1a.
      for (char& ch : s)
        if (density && int(rng() % 100) < density) ch = rng() % 3 ? '\n' : '\x1a';
      // Every position is now a hit, so n 5000 overruns even the cap of 4096.
      if (density == 100) s.assign(n, '\n');
      for (size_t cap : {size_t(1), size_t(7), size_t(4096)}) {
        std::vector<uint32_t> got(cap);
        // The buffer holds cap entries before the call, and the returned count then trims it.
        got.resize(FindEvery(s.data(), s.size(), '\n', got.data(), cap));
        EXPECT_EQ(got, Naive(s, '\n', '\n', cap)) << "n " << n << " density " << density << " cap " << cap;
        got.assign(cap, 0);
        got.resize(FindEveryOf(s.data(), s.size(), '\n', '\x1a', got.data(), cap));
        EXPECT_EQ(got, Naive(s, '\n', '\x1a', cap)) << "two bytes, n " << n << " cap " << cap;
      }
    }
  }
}

TEST(FindEvery, LooksOnlyInsideTheGivenBytes) {
  const std::string s = "ab\r\ncd\r\n";
  uint32_t out[8];
  // Positions count from the pointer passed in: the '\r' is byte 2 of s but byte 1 of this slice.
  EXPECT_EQ(FindEvery(s.data() + 1, 2, '\r', out, 8), 1u);
  EXPECT_EQ(out[0], 1u);
  EXPECT_EQ(FindEvery(s.data(), 2, '\r', out, 8), 0u);
  // A byte above 127 is compared as the byte it is.
  const std::string high = std::string(40, 'x') + "\xFF" + "y\xFF";
  EXPECT_EQ(FindEvery(high.data(), high.size(), '\xFF', out, 8), 2u);
  EXPECT_EQ(out[1], 42u);
}

TEST(HasControlByte, AnyByteBelow32AtAnyPlace) {
  for (size_t n : {0, 1, 15, 16, 17, 40}) {
    std::string s(n, 'x');
    EXPECT_FALSE(HasControlByte(s)) << n;
    std::string high(n, '\xE9');  // bytes above 127 are not control bytes
    EXPECT_FALSE(HasControlByte(high)) << n;
    for (size_t at = 0; at < n; ++at) {
      for (char c : {'\t', '\f', '\r', '\n', '\0', '\x1f'}) {
        std::string t = s;
        t[at] = c;
        EXPECT_TRUE(HasControlByte(t)) << n << " at " << at << " byte " << int(c);
      }
    }
  }
  EXPECT_FALSE(HasControlByte(" ~\x7f"));
}

TEST(FindEither, FirstOfTwoBytes) {
  const struct {
    std::string text;
    size_t from, want;
  } cases[] = {
      {"abc\rdef\nx", 0, 3}, {"abc\ndef\rx", 0, 3}, {"abc\rdef\nx", 4, 7},
      {"abc", 0, std::string::npos}, {"", 0, std::string::npos}, {"\n", 1, std::string::npos},
      {"\r\n", 0, 0},
  };
  // With from 4 the '\r' at 3 is passed over and the '\n' at 7 found; a start equal to the length
  // gives npos.
  for (const auto& c : cases)
    EXPECT_EQ(FindEither(c.text, '\r', '\n', c.from), c.want) << c.text << " from " << c.from;
}

// The lines CountLines counts are exactly the first lines by the rule read one at a
// time, and on ordinary text it stops only near the end of what it was given.
TEST(CountLines, CountsWhatTheLineRuleReads) {
  std::mt19937 rng(11);
  for (int round = 0; round < 400; ++round) {
    LineCountRules r;
    r.crlf = rng() % 2;
    r.plain = rng() % 3 != 0;
    r.max_len = r.plain ? 64 + rng() % 40 : size_t(-1);
    const bool odd = rng() % 2;  // a few lines that the count must stop before
    std::string text;
    while (text.size() < 5000) {
      std::string line(rng() % 64, 'a');
      if (odd && rng() % 15 == 0) line += "\t\x1a\r"[rng() % 3];
      if (odd && rng() % 30 == 0) line += std::string(120, 'b');
      text += line + (r.crlf ? "\r\n" : "\n");
    }
    size_t lines = 0;
    const size_t end = CountLines(text.data(), text.size(), r, size_t(-1), lines);
    // Read line by line up to `end`: each must be such a line.
    size_t at = 0, counted = 0;
    bool bad = false;
    while (at < end && !bad) {
      const size_t e = r.crlf ? text.find('\r', at) : text.find('\n', at);
      const std::string line = text.substr(at, e - at);
      if (r.plain)
        bad = line.size() > r.max_len || line.find_first_of("\t\x1a\r\n") != std::string::npos;
      else
        bad = r.crlf && line.find('\x1a') != std::string::npos;
      at = e + 1 + (r.crlf && text[e + 1] == '\n' ? 1 : 0);
      ++counted;
    }
    ASSERT_FALSE(bad) << "round " << round << ": a line it should not count, before " << at;
    EXPECT_EQ(at, end) << "round " << round;
    EXPECT_EQ(counted, lines) << "round " << round;
    if (!odd) {
      EXPECT_GT(end + 64 + 200, text.size()) << "round " << round;
    }
  }
}

}  // namespace
}  // namespace kv
