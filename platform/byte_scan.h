// Finding every occurrence of one byte in a block at once: a line table of short lines
// costs a call per line with memchr, and that call is most of the time of an open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kv {

// Offsets (from p) of the bytes equal to c in p[0..n), in order, written to out; at
// most cap of them. Returns how many were written; when it returns cap, the scan may
// have stopped early and goes on from the byte after the last offset.
size_t FindEvery(const char* p, size_t n, char c, uint32_t* out, size_t cap);
// The same for the bytes equal to a or to b, in one sweep.
size_t FindEveryOf(const char* p, size_t n, char a, char b, uint32_t* out, size_t cap);

// The same for every byte below 32 (line ends, TAB, FF, ^Z ...), in one sweep.
size_t FindEveryControl(const char* p, size_t n, uint32_t* out, size_t cap);

// Lines of ordinary text counted at the speed of the sweep. From p[0], a line start,
// counts the lines that end inside p[0..n): with crlf each ends with CR LF (the CR
// rule's line end), else with LF. With plain, a line must hold no other byte below 32
// and be at most max_len bytes long (empty ones count only with allow_empty); without,
// any bytes but a ^Z (crlf) go, and a CR ends a line whether an LF follows or not.
// Stops before the first line that is not such a line, at max_lines lines, or where
// the vector loop cannot tell; returns the offset of the first line not counted.
struct LineCountRules {
  bool crlf = false, plain = true, allow_empty = true;
  size_t max_len = size_t(-1);
};
size_t CountLines(const char* p, size_t n, const LineCountRules& r, size_t max_lines,
                  size_t& lines);

// True when a byte of s is below 32 (TAB, FF, CR, LF ...): most lines have none, and
// then need no clean-up and no splitting.
bool HasControlByte(std::string_view s);

// The first byte equal to a or b at or after `from`, or npos: two memchr calls, where
// find_first_of makes one per character of the text.
size_t FindEither(std::string_view s, char a, char b, size_t from = 0);

}  // namespace kv
