// Turning decoded differences back into samples, in place: 16-bit running
// sums, eight samples at a time where SSE2 is there.
#ifndef COMPRESSION_SRC_PREFIXSUM_H
#define COMPRESSION_SRC_PREFIXSUM_H

#include "Compression/Properties.h"

#include <cstddef>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kt30::detail {

// x[i] becomes the sum of the (transformed) differences up to i, modulo 2^16.
// With zigzag, each difference is first mapped back from its zig-zag form.
template <bool zigzag>
void runningSum(adc_type* x, std::size_t n)
{
  std::size_t i = 0;
  adc_type sum = 0;
#if defined(__SSE2__)
  __m128i carry = _mm_setzero_si128();
  __m128i const one = _mm_set1_epi16(1);
  for (; i + 8 <= n; i += 8) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<__m128i const*>(x + i));
    if (zigzag)
      v = _mm_xor_si128(_mm_srli_epi16(v, 1), _mm_sub_epi16(_mm_setzero_si128(), _mm_and_si128(v, one)));
    v = _mm_add_epi16(v, _mm_slli_si128(v, 2));
    v = _mm_add_epi16(v, _mm_slli_si128(v, 4));
    v = _mm_add_epi16(v, _mm_slli_si128(v, 8));
    v = _mm_add_epi16(v, carry);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(x + i), v);
    __m128i const top = _mm_shufflehi_epi16(v, 0xFF);
    carry = _mm_unpackhi_epi64(top, top);
  }
  if (i != 0) sum = x[i - 1];
#endif
  for (; i < n; ++i) {
    adc_type const d = zigzag ? static_cast<adc_type>((x[i] >> 1) ^ (0u - (x[i] & 1u))) : x[i];
    sum = static_cast<adc_type>(sum + d);
    x[i] = sum;
  }
}

}  // namespace kt30::detail

#endif
