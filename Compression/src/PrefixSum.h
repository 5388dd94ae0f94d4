// Turning decoded differences back into samples, in place, and checking the
// samples in the same pass: 16-bit running sums, eight samples at a time
// where SSE2 is there.
#ifndef COMPRESSION_SRC_PREFIXSUM_H
#define COMPRESSION_SRC_PREFIXSUM_H

#include "Compression/Properties.h"
#include "Frame.h"

#include <cstddef>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kt30::detail {

// x[i] becomes the sum of the differences up to i, modulo 2^16. Returns the
// check of the samples made (as checksum() with this seed).
inline std::uint32_t runningSumChecked(adc_type* x, std::size_t n, std::uint64_t seed)
{
  CheckState c(seed);
  std::size_t i = 0;
  adc_type sum = 0;
#if defined(__SSE2__)
  __m128i carry = _mm_setzero_si128();
  auto sums = [&](__m128i v) {
    v = _mm_add_epi16(v, _mm_slli_si128(v, 2));
    v = _mm_add_epi16(v, _mm_slli_si128(v, 4));
    v = _mm_add_epi16(v, _mm_slli_si128(v, 8));
    v = _mm_add_epi16(v, carry);
    __m128i const top = _mm_shufflehi_epi16(v, 0xFF);
    carry = _mm_unpackhi_epi64(top, top);
    return v;
  };
  // Sixteen samples a round, as the check takes them.
  for (; i + 16 <= n; i += 16) {
    __m128i const v0 = sums(_mm_loadu_si128(reinterpret_cast<__m128i const*>(x + i)));
    __m128i const v1 = sums(_mm_loadu_si128(reinterpret_cast<__m128i const*>(x + i + 8)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(x + i), v0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(x + i + 8), v1);
    c.round(v0, v1);
  }
  if (i != 0) sum = x[i - 1];
#endif
  std::size_t const checked = i;
  for (; i < n; ++i) {
    sum = static_cast<adc_type>(sum + x[i]);
    x[i] = sum;
  }
  // What the vector loop did not check: whole rounds, then single samples.
  i = checked;
  for (; i + 16 <= n; i += 16) {
    std::uint64_t w[4];
    std::memcpy(w, x + i, sizeof w);
    c.round(w[0], w[1], w[2], w[3]);
  }
  for (; i < n; ++i) c.sample(x[i]);
  return c.finish(n);
}

}  // namespace kt30::detail

#endif
