// The check of decoded samples kept in every code's header.
#ifndef COMPRESSION_SRC_CHECK_H
#define COMPRESSION_SRC_CHECK_H

#include "Compression/Properties.h"

#include <cstddef>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kt30::detail {

// The bits needed to write v (0 for v = 0).
inline unsigned bitWidth(std::uint64_t v) { return v == 0 ? 0 : 64 - __builtin_clzll(v); }

// The samples are taken as 64-bit words of four (little-endian), sixteen
// samples a round, word k of a round into lane k; the samples after the last
// whole round go one by one into a fifth lane. A lane steps as
//   key += step;  a += w + lo32(w ^ key) * hi32(w ^ key),
// so each word counts according to its place (the key moves on every round),
// and the sum changes with any single word but for a vanishing share of cases;
// the lanes are mixed into 32 bits at the end. The lanes' dependency is one
// addition, and with SSE2 two lanes step at once. The same pass ORs the
// samples together for the width that stores them.
class CheckState {
public:
  static constexpr std::uint64_t kKeyStep = 0x9E3779B97F4A7C15ull;

  explicit CheckState(std::uint64_t seed)
  {
    for (int k = 0; k < 4; ++k) {
      lane_[k] = seed ^ kStart[k];
      key_[k] = kKey[k];
    }
    tail_ = seed ^ kStart[4];
    tail_key_ = kKey[0];
#if defined(__SSE2__)
    a01_ = pair(lane_[0], lane_[1]);
    a23_ = pair(lane_[2], lane_[3]);
    k01_ = pair(key_[0], key_[1]);
    k23_ = pair(key_[2], key_[3]);
    all_v_ = _mm_setzero_si128();
#endif
  }

#if defined(__SSE2__)
  // One round of sixteen samples: v01 holds words 0 and 1, v23 words 2 and 3.
  void round(__m128i v01, __m128i v23)
  {
    k01_ = _mm_add_epi64(k01_, pair(kKeyStep, kKeyStep));
    k23_ = _mm_add_epi64(k23_, pair(kKeyStep, kKeyStep));
    a01_ = step(a01_, v01, k01_);
    a23_ = step(a23_, v23, k23_);
    all_v_ = _mm_or_si128(all_v_, _mm_or_si128(v01, v23));
  }

  // The lanes of the whole rounds so far, for a pass that steps them four
  // words at a time itself and hands them back.
  struct RoundLanes {
    __m128i a01, a23, k01, k23, all;
  };
  RoundLanes roundLanes() const { return {a01_, a23_, k01_, k23_, all_v_}; }
  void setRoundLanes(RoundLanes const& l)
  {
    a01_ = l.a01;
    a23_ = l.a23;
    k01_ = l.k01;
    k23_ = l.k23;
    all_v_ = l.all;
  }
#endif

  // The same round, from four words.
  void round(std::uint64_t w0, std::uint64_t w1, std::uint64_t w2, std::uint64_t w3)
  {
#if defined(__SSE2__)
    round(pair(w0, w1), pair(w2, w3));
#else
    std::uint64_t const w[4] = {w0, w1, w2, w3};
    for (int k = 0; k < 4; ++k) {
      key_[k] += kKeyStep;
      lane_[k] = step(lane_[k], w[k], key_[k]);
      all_ |= w[k];
    }
#endif
  }

  // One sample after the last whole round.
  void sample(adc_type v)
  {
    tail_key_ += kKeyStep;
    tail_ = step(tail_, v, tail_key_);
    all_ |= v;
  }

  unsigned width() const
  {
    std::uint64_t all = all_;
#if defined(__SSE2__)
    all |= static_cast<std::uint64_t>(_mm_cvtsi128_si64(all_v_)) |
           static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(all_v_, all_v_)));
#endif
    return bitWidth((all | all >> 16 | all >> 32 | all >> 48) & 0xFFFF);
  }

  std::uint32_t finish(std::size_t n) const
  {
    std::uint64_t a[4] = {lane_[0], lane_[1], lane_[2], lane_[3]};
#if defined(__SSE2__)
    a[0] = static_cast<std::uint64_t>(_mm_cvtsi128_si64(a01_));
    a[1] = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(a01_, a01_)));
    a[2] = static_cast<std::uint64_t>(_mm_cvtsi128_si64(a23_));
    a[3] = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(a23_, a23_)));
#endif
    std::uint64_t const r = fmix(a[0] + fmix(a[1] + fmix(a[2] + fmix(a[3] + fmix(tail_ + n)))));
    return static_cast<std::uint32_t>(r ^ (r >> 32));
  }

private:
  static constexpr std::uint64_t kStart[5] = {0x243F6A8885A308D3ull, 0x13198A2E03707344ull,
                                              0xA4093822299F31D0ull, 0x082EFA98EC4E6C89ull,
                                              0x452821E638D01377ull};
  static constexpr std::uint64_t kKey[4] = {0xBE5466CF34E90C6Cull, 0xC0AC29B7C97C50DDull,
                                            0x3F84D5B5B5470917ull, 0x9216D5D98979FB1Bull};
  static std::uint64_t step(std::uint64_t a, std::uint64_t w, std::uint64_t key)
  {
    std::uint64_t const d = w ^ key;
    return a + (w + (d & 0xFFFFFFFFu) * (d >> 32));
  }
#if defined(__SSE2__)
  static __m128i pair(std::uint64_t low, std::uint64_t high)
  {
    return _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
  }
  static __m128i step(__m128i a, __m128i w, __m128i key)
  {
    __m128i const d = _mm_xor_si128(w, key);
    __m128i const product = _mm_mul_epu32(d, _mm_srli_epi64(d, 32));
    return _mm_add_epi64(a, _mm_add_epi64(w, product));
  }
#endif
  static std::uint64_t fmix(std::uint64_t k)
  {
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdull;
    k ^= k >> 33;
    k *= 0xc4ceb9fe1a85ec53ull;
    k ^= k >> 33;
    return k;
  }

  std::uint64_t lane_[4];
  std::uint64_t key_[4];
  std::uint64_t tail_;
  std::uint64_t tail_key_;
  std::uint64_t all_ = 0;
#if defined(__SSE2__)
  __m128i a01_, a23_, k01_, k23_, all_v_;
#endif
};

}  // namespace kt30::detail

#endif
