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

#endif

}  // namespace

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
