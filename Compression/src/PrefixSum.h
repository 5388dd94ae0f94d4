// Turning decoded differences back into samples, in place, and checking the
// samples in the same pass: 16-bit running sums, eight samples at a time
// where SSE2 is there, sixteen with AVX2.
#ifndef COMPRESSION_SRC_PREFIXSUM_H
#define COMPRESSION_SRC_PREFIXSUM_H

#include "Compression/Properties.h"
#include "Frame.h"

#include <cstddef>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kt30::detail {

// The rest of a running sum after a vector loop that made and checked
// x[0, i) in whole rounds: the samples after them, and the check of the
// record (as checksum() with c's seed).
inline std::uint32_t finishRunningSum(adc_type* x, std::size_t n, std::size_t i, CheckState& c)
{
  adc_type sum = i != 0 ? x[i - 1] : 0;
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

// x[i] becomes the sum of the differences up to i, modulo 2^16. Returns the
// check of the samples made (as checksum() with this seed).
inline std::uint32_t runningSumChecked(adc_type* x, std::size_t n, std::uint64_t seed)
{
  CheckState c(seed);
  std::size_t i = 0;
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
#endif
  return finishRunningSum(x, n, i, c);
}

#if defined(__x86_64__)
// The same with AVX2, for the machines that have it: a round's sixteen
// samples in one register, their sums within each half, the first half's
// total added to the second, and the running total of the rounds before
// added last. That total waits on one addition a round: each round's own
// total is taken from its own sums, off the chain. (The halves swapped once
// serve both totals: measured 2 to 3 % faster difference-mode decodes than
// a second shuffle and a crossing of its own for the round's total.)
__attribute__((target("avx2"))) inline std::uint32_t runningSumCheckedAvx2(adc_type* x,
                                                                          std::size_t n,
                                                                          std::uint64_t seed)
{
  CheckState c(seed);
  CheckState::RoundLanes lanes = c.roundLanes();
  __m256i a = _mm256_inserti128_si256(_mm256_castsi128_si256(lanes.a01), lanes.a23, 1);
  __m256i key = _mm256_inserti128_si256(_mm256_castsi128_si256(lanes.k01), lanes.k23, 1);
  __m256i all = _mm256_setzero_si256();
  __m256i const key_step = _mm256_set1_epi64x(static_cast<long long>(CheckState::kKeyStep));
  __m256i const last_word = _mm256_set1_epi16(0x0F0E);  // bytes 14 and 15 of each half
  __m256i carry = _mm256_setzero_si256();
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<__m256i const*>(x + i));
    v = _mm256_add_epi16(v, _mm256_slli_si256(v, 2));
    v = _mm256_add_epi16(v, _mm256_slli_si256(v, 4));
    v = _mm256_add_epi16(v, _mm256_slli_si256(v, 8));
    // Each half's total in all its words, then the halves swapped: one
    // crossing of the halves gives both what the second half adds and the
    // round's total.
    __m256i const halves = _mm256_shuffle_epi8(v, last_word);
    __m256i const swapped = _mm256_permute2x128_si256(halves, halves, 0x01);
    __m256i const first_total = _mm256_blend_epi32(swapped, _mm256_setzero_si256(), 0x0F);
    v = _mm256_add_epi16(v, _mm256_add_epi16(carry, first_total));
    carry = _mm256_add_epi16(carry, _mm256_add_epi16(halves, swapped));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(x + i), v);
    // The check's round: word k of the sixteen samples into lane k.
    key = _mm256_add_epi64(key, key_step);
    __m256i const d = _mm256_xor_si256(v, key);
    a = _mm256_add_epi64(a, _mm256_add_epi64(v, _mm256_mul_epu32(d, _mm256_srli_epi64(d, 32))));
    all = _mm256_or_si256(all, v);
  }
  lanes.a01 = _mm256_castsi256_si128(a);
  lanes.a23 = _mm256_extracti128_si256(a, 1);
  lanes.k01 = _mm256_castsi256_si128(key);
  lanes.k23 = _mm256_extracti128_si256(key, 1);
  lanes.all = _mm_or_si128(lanes.all, _mm_or_si128(_mm256_castsi256_si128(all),
                                                    _mm256_extracti128_si256(all, 1)));
  c.setRoundLanes(lanes);
  return finishRunningSum(x, n, i, c);
}
#endif

}  // namespace kt30::detail

#endif
