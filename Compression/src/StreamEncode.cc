/*
 * Turns samples into 16-bit differences for the encoder and, in the same pass over memory, gathers
 * their checksum, storage width and, if asked, a capped sum of the differences. Both public
 * difference functions run one template, which takes sixteen samples a round and then the rest
 * singly. Results live in buffers of the calling thread, so a returned pointer holds only until a
 * later call on that thread refills or grows the same buffer.
 */
#include "StreamEncode.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kt30::detail {

namespace {
// Two buffers, so that asking for scratch bytes leaves the symbols being encoded untouched.
thread_local std::vector<adc_type> symbol_buffer;
thread_local std::vector<unsigned char> scratch_buffer;
}  // namespace

// The pass of both: with kSum, it also adds up each zig-zag difference (at
// most cap) into *sum.
template <bool kSum>
__attribute__((always_inline)) inline adc_type const* differencesPass(
  adc_type const* x, std::size_t n, bool zigzag, std::uint64_t seed, SampleFacts* facts,
  [[maybe_unused]] std::uint16_t cap, [[maybe_unused]] std::uint64_t* sum)
{
  // Grows only, so entries past n may be left from a longer call. x must not point into this
  // buffer: x[i - 1] is read again after d[i - 1] is written.
  if (symbol_buffer.size() < n) symbol_buffer.resize(n);
  adc_type* d = symbol_buffer.data();
  CheckState c(seed);
  std::size_t i = 0;
  std::uint64_t total = 0;
#if defined(__SSE2__)
  __m128i const caps = _mm_set1_epi16(static_cast<short>(cap));
  __m128i const ones = _mm_set1_epi16(1);
  __m128i part = _mm_setzero_si128();  // four 32-bit sums of at most 2^16 rounds of 4092
  std::size_t rounds = 0;
  // Sixteen samples a round: their differences from the samples one before,
  // and their four 64-bit words into the check.
  for (; i + 16 <= n; i += 16) {
    __m128i const v0 = _mm_loadu_si128(reinterpret_cast<__m128i const*>(x + i));
    __m128i const v1 = _mm_loadu_si128(reinterpret_cast<__m128i const*>(x + i + 8));
    // The first round shifts in a zero as the sample before x[0], since x[-1] must not be read.
    __m128i const p0 =
      i == 0 ? _mm_slli_si128(v0, 2) : _mm_loadu_si128(reinterpret_cast<__m128i const*>(x + i - 1));
    __m128i const p1 = _mm_loadu_si128(reinterpret_cast<__m128i const*>(x + i + 7));
    __m128i d0 = _mm_sub_epi16(v0, p0), d1 = _mm_sub_epi16(v1, p1);
    if (zigzag) {
      // For -2, 0xFFFC ^ 0xFFFF gives 3; for 1, 2 ^ 0 gives 2.
      d0 = _mm_xor_si128(_mm_slli_epi16(d0, 1), _mm_srai_epi16(d0, 15));
      d1 = _mm_xor_si128(_mm_slli_epi16(d1, 1), _mm_srai_epi16(d1, 15));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), d0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + 8), d1);
    c.round(v0, v1);
    if constexpr (kSum) {
      // min(d, cap) as d - max(d - cap, 0), the saturating subtraction SSE2 has.
      __m128i const m = _mm_add_epi16(_mm_sub_epi16(d0, _mm_subs_epu16(d0, caps)),
                                      _mm_sub_epi16(d1, _mm_subs_epu16(d1, caps)));
      // With cap 16383 a lane of m is at most 32766, still positive as a signed short; a pair adds
      // 65532, and 2^16 rounds of that stay just below 2^32.
      part = _mm_add_epi32(part, _mm_madd_epi16(m, ones));
      if (++rounds == (1u << 16)) {
        total += sumOfLanes(part);
        part = _mm_setzero_si128();
        rounds = 0;
      }
    }
  }
  if constexpr (kSum) total += sumOfLanes(part);
#else
  for (; i + 16 <= n; i += 16) {
    std::uint64_t w[4];
    std::memcpy(w, x + i, sizeof w);
    c.round(w[0], w[1], w[2], w[3]);
  }
  for (std::size_t j = 0; j < i; ++j) {
    adc_type const v = static_cast<adc_type>(x[j] - (j == 0 ? 0 : x[j - 1]));
    // For v = 0xFFFF (-1), 0x1FFFE ^ 0xFFFFFFFF cut to 16 bits is 1.
    d[j] = zigzag ? static_cast<adc_type>((v << 1) ^ (0u - (v >> 15))) : v;
    if constexpr (kSum) total += std::min(d[j], cap);
  }
#endif
  for (; i < n; ++i) {
    c.sample(x[i]);
    adc_type const v = static_cast<adc_type>(x[i] - (i == 0 ? 0 : x[i - 1]));
    d[i] = zigzag ? static_cast<adc_type>((v << 1) ^ (0u - (v >> 15))) : v;
    if constexpr (kSum) total += std::min(d[i], cap);
  }
  // Without kSum the pointer is null and stays untouched.
  if constexpr (kSum) *sum = total;
  facts->width = c.width();
  facts->checksum = c.finish(n);
  return d;
}

adc_type const* differences(adc_type const* x, std::size_t n, bool zigzag, std::uint64_t seed,
                            SampleFacts* facts)
{
  return differencesPass<false>(x, n, zigzag, seed, facts, 0, nullptr);
}

adc_type const* zigzagDifferencesSum(adc_type const* x, std::size_t n, std::uint64_t seed,
                                     SampleFacts* facts, std::uint16_t cap, std::uint64_t* sum)
{
  return differencesPass<true>(x, n, true, seed, facts, cap, sum);
}

// The bytes are not cleared between calls.
unsigned char* scratchBytes(std::size_t bytes)
{
  if (scratch_buffer.size() < bytes) scratch_buffer.resize(bytes);
  return scratch_buffer.data();
}

}  // namespace kt30::detail
