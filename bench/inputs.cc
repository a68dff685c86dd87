// Inputs of the benchmarks, made of the lines real mail and text consist of: a per-line
// cost hides behind long lines, so no line here is longer than 80 characters.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include "bench/bench.h"

namespace kv::bench {
namespace {

// Builds mail folders and plain texts from a small word list and a seeded generator, so equal
// arguments give equal files. Both makers put text together in memory, line by line through
// AppendWords, and write it in large pieces; mail items get their header from AppendHeader first.
// The sizes returned are sums of what was handed to the stream, line ends included.
const char* const kWords[] = {
    "the",    "of",       "and",     "to",      "in",     "is",      "that",    "for",
    "it",     "as",       "was",     "with",    "be",     "by",      "on",      "not",
    "this",   "are",      "or",      "from",    "at",     "which",   "but",     "have",
    "message", "folder",  "reply",   "server",  "patch",  "release", "thanks",  "question",
    "would",  "could",    "should",  "about",   "there",  "their",   "other",   "after",
    "version", "package", "kernel",  "mailing", "list",   "archive", "problem", "working",
    "Linux",  "Debian",   "system",  "because", "before", "between", "however", "regards",
};
constexpr int kWordCount = sizeof kWords / sizeof kWords[0];

// A 32-bit xorshift generator: from x = 1 the next value is 270369. A state of zero would stay
// zero for ever, so the seed must not be zero.
struct Rng {
  uint32_t x;
  uint32_t Next() {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  }
  // Gives 0 to n - 1 for a positive n; the unsigned remainder keeps the result from being
  // negative.
  int Below(int n) { return int(Next() % uint32_t(n)); }
};

// A line of words of `length` characters at most (at least length - 8); `exact` fills
// it to `length` with the start of one more word.
void AppendWords(std::string& out, Rng& rng, int length, const char* prefix, const char* eol,
                 bool exact = false) {
  std::string line = prefix;
  for (;;) {
    const char* w = kWords[rng.Below(kWordCount)];
    // A space is counted only when a word already follows the prefix. With the prefix "> ", a
    // first word "the" needs 2 + 3 = 5 characters, and "of" after it 5 + 1 + 2 = 8.
    size_t need = line.size() + (line.size() > std::string(prefix).size() ? 1 : 0) + std::strlen(w);
    if (int(need) > length) break;
    if (line.size() > std::string(prefix).size()) line += ' ';
    line += w;
  }
  // Filling takes a space and at least one x, so a line one character short stays as it is: for a
  // length of 76, a line of 74 is filled and one of 75 is not.
  if (exact && int(line.size()) + 1 < length) {
    line += ' ';
    while (int(line.size()) < length) line += 'x';
  }
  out += line;
  out += eol;
}

void AppendHeader(std::string& out, Rng& rng, int n, bool mbox, const char* eol) {
  const std::string who = "user" + std::to_string(n % 613);
  // Days stop at 28, which every month has.
  const std::string day = std::to_string(1 + n % 28);
  if (mbox) out += "From " + who + "@example.org Mon Aug  " + day + " 10:12:00 2002" + eol;
  out += "Return-Path: <" + who + "@example.org>" + eol;
  out += "Received: from mail.example.org (mail.example.org [192.0.2.7])" + std::string(eol);
  // The leading tab makes this line a continuation of the Received field above.
  out += "\tby mx.example.net with ESMTP id " + std::to_string(rng.Next()) + eol;
  out += "Date: Mon, " + day + " Aug 2002 10:12:00 +0200" + eol;
  out += "From: Sender Number " + std::to_string(n % 613) + " <" + who + "@example.org>" + eol;
  out += "To: reader@example.net" + std::string(eol);
  out += "Subject: Re: message number " + std::to_string(n) + " of the folder" + eol;
  out += "Message-ID: <" + std::to_string(n) + "." + std::to_string(rng.Next()) + "@example.org>" + eol;
  out += "MIME-Version: 1.0" + std::string(eol);
  // The second line end is the empty line that parts the header from the body.
  out += "Content-Type: text/plain; charset=us-ascii" + std::string(eol) + eol;
}

}  // namespace

int64_t MakeMailFolder(const std::string& path, int64_t bytes, bool crlf, bool dot_lines,
                       int* items) {
  std::ofstream out(path, std::ios::binary);
  const char* eol = crlf ? "\r\n" : "\n";
  Rng rng{2463534242u};
  std::string item;
  int64_t size = 0;
  int n = 0;
  // Only whole items are written, so the file may pass `bytes` by part of the last one; a size of
  // zero or less leaves it empty.
  while (size < bytes) {
    ++n;
    item.clear();
    AppendHeader(item, rng, n, !dot_lines, eol);
    // Item sizes spread evenly on a log scale from 2 KB to 100 KB.
    const double f = double(rng.Next() % 10000) / 10000.0;
    // Since exp(f * log 50) is 50 to the power f, f = 0 gives 2048 bytes, f = 0.5 gives 14481, and
    // f near 1 comes close to 102400. The header counts towards this size.
    const size_t want = size_t(2048.0 * std::exp(f * std::log(50.0)));
    while (item.size() < want) {
      // About one line in ten is empty and one in ten is quoted with "> ".
      const int kind = rng.Below(10);
      if (kind == 0) {
        item += eol;  // paragraph break
      } else {
        AppendWords(item, rng, 60 + rng.Below(21), kind == 1 ? "> " : "", eol);
      }
    }
    item += dot_lines ? std::string(".") + eol : std::string(eol);
    out.write(item.data(), std::streamsize(item.size()));
    size += int64_t(item.size());
  }
  if (items) *items = n;
  return size;
}

int64_t MakeTextFile(const std::string& path, int64_t bytes, int line_length, bool crlf,
                     int64_t* lines) {
  std::ofstream out(path, std::ios::binary);
  const char* eol = crlf ? "\r\n" : "\n";
  Rng rng{88172645u};
  std::string block;
  int64_t size = 0, count = 0;
  while (size < bytes) {
    block.clear();
    // Blocks end with the first line that reaches 1 MiB, and the size is checked only between
    // blocks, so asking for a single byte still writes a little over 1 MiB.
    while (block.size() < (1 << 20)) {
      AppendWords(block, rng, line_length, "", eol, true);
      ++count;
    }
    out.write(block.data(), std::streamsize(block.size()));
    size += int64_t(block.size());
  }
  if (lines) *lines = count;
  return size;
}

}  // namespace kv::bench
