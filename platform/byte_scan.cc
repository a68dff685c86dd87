// Vector compares of 32 (AVX2) or 16 (SSE2) bytes, one bit per matching byte, and the
// set bits read off with count-trailing-zeros; plain memchr on other machines.
#include "platform/byte_scan.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kv {

namespace {

[[maybe_unused]] size_t FindEveryMemchr(const char* p, size_t n, char c, uint32_t* out, size_t cap) {
  size_t count = 0;
  const char* at = p;
  const char* end = p + n;
  while (count < cap && at < end) {
    const char* q = static_cast<const char*>(std::memchr(at, c, size_t(end - at)));
    if (!q) break;
    out[count++] = uint32_t(q - p);
    at = q + 1;
  }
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

__attribute__((target("avx2"))) size_t FindEveryAvx2(const char* p, size_t n, char c,
                                                     uint32_t* out, size_t cap) {
  const __m256i want = _mm256_set1_epi8(c);
  size_t count = 0, i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    const uint32_t mask = uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, want)));
    if (mask && !TakeBits(mask, i, out, cap, count)) return count;
  }
  for (; i < n; ++i) {
    if (p[i] != c) continue;
    if (count == cap) return count;
    out[count++] = uint32_t(i);
  }
  return count;
}

size_t FindEverySse2(const char* p, size_t n, char c, uint32_t* out, size_t cap) {
  const __m128i want = _mm_set1_epi8(c);
  size_t count = 0, i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const uint32_t mask = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, want)));
    if (mask && !TakeBits(mask, i, out, cap, count)) return count;
  }
  for (; i < n; ++i) {
    if (p[i] != c) continue;
    if (count == cap) return count;
    out[count++] = uint32_t(i);
  }
  return count;
}

#endif

}  // namespace

size_t FindEvery(const char* p, size_t n, char c, uint32_t* out, size_t cap) {
#if defined(__x86_64__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2 ? FindEveryAvx2(p, n, c, out, cap) : FindEverySse2(p, n, c, out, cap);
#else
  return FindEveryMemchr(p, n, c, out, cap);
#endif
}

}  // namespace kv
