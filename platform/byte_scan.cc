// Vector compares of 32 (AVX2) or 16 (SSE2) bytes, one bit per matching byte, and the
// set bits read off with count-trailing-zeros; a plain loop on other machines.
#include "platform/byte_scan.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kv {

namespace {

// Byte by byte from offset i on: the whole text where there is no vector unit, and the
// tail shorter than a vector after the vector loop.
size_t FindEveryFrom(const char* p, size_t i, size_t n, char a, char b, uint32_t* out, size_t cap,
                     size_t count) {
  for (; i < n && count < cap; ++i)
    if (p[i] == a || p[i] == b) out[count++] = uint32_t(i);
  return count;
}

#if defined(__x86_64__)

// The bits of one mask, as offsets from base; false when the output is full.
inline bool TakeBits(uint32_t mask, size_t base, uint32_t* out, size_t cap, size_t& count) {
  while (mask) {
    if (count == cap) return false;
    out[count++] = uint32_t(base + size_t(__builtin_ctz(mask)));
    mask &= mask - 1;
  }
  return true;
}

__attribute__((target("avx2"))) size_t FindEveryAvx2(const char* p, size_t n, char a, char b,
                                                     uint32_t* out, size_t cap) {
  const __m256i wa = _mm256_set1_epi8(a), wb = _mm256_set1_epi8(b);
  size_t count = 0, i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    const __m256i hit = _mm256_or_si256(_mm256_cmpeq_epi8(v, wa), _mm256_cmpeq_epi8(v, wb));
    const uint32_t mask = uint32_t(_mm256_movemask_epi8(hit));
    if (mask && !TakeBits(mask, i, out, cap, count)) return count;
  }
  return FindEveryFrom(p, i, n, a, b, out, cap, count);
}

size_t FindEverySse2(const char* p, size_t n, char a, char b, uint32_t* out, size_t cap) {
  const __m128i wa = _mm_set1_epi8(a), wb = _mm_set1_epi8(b);
  size_t count = 0, i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(v, wa), _mm_cmpeq_epi8(v, wb));
    const uint32_t mask = uint32_t(_mm_movemask_epi8(hit));
    if (mask && !TakeBits(mask, i, out, cap, count)) return count;
  }
  return FindEveryFrom(p, i, n, a, b, out, cap, count);
}

__attribute__((target("avx2"))) size_t FindControlAvx2(const char* p, size_t n, uint32_t* out,
                                                       size_t cap) {
  const __m256i top = _mm256_set1_epi8(31);
  size_t count = 0, i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    // v <= 31, unsigned: the minimum of v and 31 is v itself.
    const uint32_t mask = uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(v, top), v)));
    if (mask && !TakeBits(mask, i, out, cap, count)) return count;
  }
  for (; i < n && count < cap; ++i)
    if (static_cast<unsigned char>(p[i]) < 32) out[count++] = uint32_t(i);
  return count;
}

// Masks of 64 bytes: bit k for byte k.
struct Masks64 {
  uint64_t ctrl, lf, cr, z;
};

__attribute__((target("avx2"))) inline uint64_t Mask64(__m256i x, __m256i y) {
  return uint64_t(uint32_t(_mm256_movemask_epi8(x))) |
         uint64_t(uint32_t(_mm256_movemask_epi8(y))) << 32;
}

// Only the masks a rule needs: each costs a compare per vector.
template <bool kCr, bool kZ>
__attribute__((target("avx2"))) inline Masks64 MasksAt(const char* p) {
  const __m256i top = _mm256_set1_epi8(31), lf_v = _mm256_set1_epi8('\n'),
                cr_v = _mm256_set1_epi8('\r'), z_v = _mm256_set1_epi8(0x1a);
  const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
  Masks64 m{};
  m.ctrl = Mask64(_mm256_cmpeq_epi8(_mm256_min_epu8(a, top), a),
                  _mm256_cmpeq_epi8(_mm256_min_epu8(b, top), b));
  m.lf = Mask64(_mm256_cmpeq_epi8(a, lf_v), _mm256_cmpeq_epi8(b, lf_v));
  if (kCr) m.cr = Mask64(_mm256_cmpeq_epi8(a, cr_v), _mm256_cmpeq_epi8(b, cr_v));
  if (kZ) m.z = Mask64(_mm256_cmpeq_epi8(a, z_v), _mm256_cmpeq_epi8(b, z_v));
  return m;
}

// Counted 64 bytes at a time, the line ends of a step taken together: lines are never
// longer than a step here is what lets one test of the first end stand for all.
template <bool crlf, bool plain>
__attribute__((target("avx2,popcnt,lzcnt,bmi"))) size_t CountLinesWith(
    const char* p, size_t n, const LineCountRules& r, size_t max_lines, size_t& lines) {
  const size_t max_len = r.max_len;
  if (plain && (max_len < 64 || !r.allow_empty)) return 0;
  size_t start = 0, count = 0;
  uint64_t lf_carry = 0;  // an LF expected at bit 0: the CR before it closed the last step
  for (size_t i = 0; i + 64 <= n; i += 64) {
    // Under the CR rule a ^Z ends the text: plain lines see it among the controls.
    const Masks64 m = MasksAt<crlf, crlf && !plain>(p + i);
    uint64_t ends;
    if (!crlf) {
      if (plain && m.ctrl != m.lf) break;
      ends = m.lf;
    } else {
      if (!plain && m.z) break;
      const bool cr_last = (m.cr >> 63) != 0;
      const bool lf_next = cr_last && i + 64 < n && p[i + 64] == '\n';
      if (cr_last && !lf_next) break;
      if (plain && (m.ctrl != (m.cr | m.lf) || m.lf != ((m.cr << 1) | lf_carry))) break;
      ends = m.cr;
      lf_carry = lf_next ? 1 : 0;
    }
    if (ends == 0) {
      if (plain && i + 64 - start > max_len) break;
      continue;
    }
    const size_t k = size_t(__builtin_popcountll(ends));
    if (count + k > max_lines) break;
    const size_t first = i + size_t(__builtin_ctzll(ends));
    if (plain && first - start > max_len) break;
    const size_t last = i + 63 - size_t(__builtin_clzll(ends));
    size_t next = last + 1;
    if (crlf && p[next] == '\n') ++next;  // a CR in the last byte has its LF (checked)
    start = next;
    count += k;
  }
  lines = count;
  return start;
}

size_t CountLinesAvx2(const char* p, size_t n, const LineCountRules& r, size_t max_lines,
                      size_t& lines) {
  if (r.crlf)
    return r.plain ? CountLinesWith<true, true>(p, n, r, max_lines, lines)
                   : CountLinesWith<true, false>(p, n, r, max_lines, lines);
  return r.plain ? CountLinesWith<false, true>(p, n, r, max_lines, lines)
                 : CountLinesWith<false, false>(p, n, r, max_lines, lines);
}

#endif

}  // namespace

size_t CountLines(const char* p, size_t n, const LineCountRules& r, size_t max_lines,
                  size_t& lines) {
  lines = 0;
#if defined(__x86_64__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) return CountLinesAvx2(p, n, r, max_lines, lines);
#endif
  (void)p;
  (void)n;
  (void)r;
  (void)max_lines;
  return 0;  // the caller's line-by-line way does it all
}

size_t FindEveryControl(const char* p, size_t n, uint32_t* out, size_t cap) {
#if defined(__x86_64__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) return FindControlAvx2(p, n, out, cap);
#endif
  size_t count = 0;
  for (size_t i = 0; i < n && count < cap; ++i)
    if (static_cast<unsigned char>(p[i]) < 32) out[count++] = uint32_t(i);
  return count;
}

size_t FindEveryOf(const char* p, size_t n, char a, char b, uint32_t* out, size_t cap) {
#if defined(__x86_64__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2 ? FindEveryAvx2(p, n, a, b, out, cap) : FindEverySse2(p, n, a, b, out, cap);
#else
  return FindEveryFrom(p, 0, n, a, b, out, cap, 0);
#endif
}

bool HasControlByte(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  size_t i = 0, n = s.size();
#if defined(__x86_64__)
  const __m128i top = _mm_set1_epi8(31);
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    // v <= 31, unsigned: the minimum of v and 31 is v itself.
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, top), v))) return true;
  }
#endif
  for (; i < n; ++i)
    if (p[i] < 32) return true;
  return false;
}

size_t FindEither(std::string_view s, char a, char b, size_t from) {
  if (from >= s.size()) return std::string_view::npos;
  const char* p = s.data() + from;
  size_t n = s.size() - from;
  const char* x = static_cast<const char*>(std::memchr(p, a, n));
  if (x) n = size_t(x - p);
  const char* y = static_cast<const char*>(std::memchr(p, b, n));
  const char* hit = y ? y : x;
  return hit ? size_t(hit - s.data()) : std::string_view::npos;
}

size_t FindEvery(const char* p, size_t n, char c, uint32_t* out, size_t cap) {
  return FindEveryOf(p, n, c, c, out, cap);
}

}  // namespace kv
