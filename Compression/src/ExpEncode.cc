#include "Compression/ExpEncode.h"

#include "ExpSymbols.h"
#include "Frame.h"
#include "StreamEncode.h"
#include "cetlib_except/exception.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kt30 {

namespace detail {
namespace {

struct TableCodes {
  std::uint64_t const* code;
  std::uint64_t operator()(adc_type s) const { return code[s]; }
};

// The Rice parameter for a record's symbols: among 0 and the neighbours of
// log2 of their mean (capped_sum / count, each symbol counted as at most
// kPodMeanCap, so that a few large ones don't sway it), the one that codes
// every kPodSampleStep-th symbol shortest.
constexpr std::uint16_t kPodMeanCap = 1023;
constexpr std::size_t kPodSampleStep = 16;

unsigned choosePodParameter(adc_type const* u, std::size_t count, std::uint64_t capped_sum)
{
  std::uint64_t const mean = count ? capped_sum / count : 0;
  unsigned const centre = mean == 0 ? 0 : bitWidth(mean) - 1;
  // Parameter 0 too: a few escapes among zeros may cost least with it.
  unsigned const low = centre <= 1 ? 1 : centre - 1;
  unsigned const candidates[4] = {0, low, std::min(low + 1, kPodParameters - 1),
                                  std::min(low + 2, kPodParameters - 1)};
  std::uint64_t bits[4] = {};
  std::size_t i = 0;
#if defined(__SSE2__)
  // Eight sampled symbols at a time in 16-bit lanes. A symbol's cost at
  // parameter c is t + 1 + c for t = min(v >> c, 16) below 16, and 32 (the
  // escape) for t = 16, so t + 1 + c plus 15 - c where t is 16. The costs
  // are added up exactly as the scalar loop does, in 32-bit lanes that are
  // folded into the 64-bit totals before they could overflow.
  static_assert(kPodEscapeRun == 16, "the escape is 16 ones and 16 bits");
  constexpr std::size_t kGroup = 8 * kPodSampleStep;
  constexpr std::size_t kFoldGroups = std::size_t{1} << 24;  // 2^24 x 64 < 2^32 per lane
  __m128i const sixteen = _mm_set1_epi16(16);
  __m128i const ones = _mm_set1_epi16(1);
  __m128i shift[4], cost_base[4], escape_extra[4], sums[4];
  for (int k = 0; k < 4; ++k) {
    shift[k] = _mm_cvtsi32_si128(static_cast<int>(candidates[k]));
    cost_base[k] = _mm_set1_epi16(static_cast<short>(1 + candidates[k]));
    escape_extra[k] = _mm_set1_epi16(static_cast<short>(15 - candidates[k]));
  }
  while (i + kGroup <= count) {
    for (int k = 0; k < 4; ++k) sums[k] = _mm_setzero_si128();
    for (std::size_t g = 0; g < kFoldGroups && i + kGroup <= count; ++g, i += kGroup) {
      __m128i v = _mm_cvtsi32_si128(u[i]);
      v = _mm_insert_epi16(v, u[i + 1 * kPodSampleStep], 1);
      v = _mm_insert_epi16(v, u[i + 2 * kPodSampleStep], 2);
      v = _mm_insert_epi16(v, u[i + 3 * kPodSampleStep], 3);
      v = _mm_insert_epi16(v, u[i + 4 * kPodSampleStep], 4);
      v = _mm_insert_epi16(v, u[i + 5 * kPodSampleStep], 5);
      v = _mm_insert_epi16(v, u[i + 6 * kPodSampleStep], 6);
      v = _mm_insert_epi16(v, u[i + 7 * kPodSampleStep], 7);
      for (int k = 0; k < 4; ++k) {
        __m128i const q = _mm_srl_epi16(v, shift[k]);
        __m128i const t = _mm_sub_epi16(q, _mm_subs_epu16(q, sixteen));
        __m128i const cost =
          _mm_add_epi16(_mm_add_epi16(t, cost_base[k]),
                        _mm_and_si128(_mm_cmpeq_epi16(t, sixteen), escape_extra[k]));
        sums[k] = _mm_add_epi32(sums[k], _mm_madd_epi16(cost, ones));
      }
    }
    for (int k = 0; k < 4; ++k) bits[k] += sumOfLanes(sums[k]);
  }
#endif
  for (; i < count; i += kPodSampleStep) {
    std::uint32_t const v = u[i];
    for (int k = 0; k < 4; ++k) {
      std::uint32_t const q = v >> candidates[k];
      bits[k] += q < kPodEscapeRun ? q + 1 + candidates[k] : 32;
    }
  }
  int best = 0;
  for (int k = 1; k < 4; ++k)
    if (bits[k] < bits[best]) best = k;
  return candidates[best];
}

// Pod's coder a function of its own, so that where the subexponential
// codes' loop lands does not move with its code.
__attribute__((noinline)) reg_type encodePod(adc_type const* begin, std::size_t n, reg_type* out,
                                             std::size_t out_words)
{
  FrameHeader h;
  h.family = familyTag(ExpFamily::Pod);
  SampleFacts facts;
  std::uint64_t capped_sum = 0;
  adc_type const* const u =
    zigzagDifferencesSum(begin, n, expSeed(h.family), &facts, kPodMeanCap, &capped_sum);
  // One parameter for all streams: they then share one decoding table.
  unsigned const p = choosePodParameter(u, n, capped_sum);
  TableCodes const codes{podCodes(p)};
  return encodeFrame("ExpEncode", h, facts, begin, n, reinterpret_cast<unsigned char*>(out),
                     out_words * 8,
                     [&](FastWriter& w, unsigned, std::size_t first, std::size_t count,
                         unsigned char const* guard) {
                       w.put(p, kPodParameterBits);
                       return writeCodes(w, codes, u + first, count, guard);
                     });
}

reg_type encodeExp(ExpFamily family, adc_type const* begin, std::size_t n, reg_type* out,
                   std::size_t out_words)
{
  if (family == ExpFamily::Pod) return encodePod(begin, n, out, out_words);
  FrameHeader h;
  h.family = familyTag(family);
  SampleFacts facts;
  adc_type const* const u = differences(begin, n, true, expSeed(h.family), &facts);
  TableCodes const codes{subexpCodes(family == ExpFamily::Subexp0 ? 0 : 1)};
  return encodeFrame("ExpEncode", h, facts, begin, n, reinterpret_cast<unsigned char*>(out),
                     out_words * 8,
                     [&](FastWriter& w, unsigned, std::size_t first, std::size_t count,
                         unsigned char const* guard) {
                       return writeCodes(w, codes, u + first, count, guard);
                     });
}

}  // namespace
}  // namespace detail

using namespace detail;

// Compares each entry with what the family's function gives for its index, so symbols must run
// from 0 without gaps. Symbol 2 tells pod from subexp<0>: 3 bits against 4. A table too short to
// tell them apart gets the first family that fits.
ExpFamily expFamilyOf(SymTable const& table)
{
  static constexpr struct {
    ExpFamily family;
    Func f;
  } kFamilies[] = {{ExpFamily::Pod, pod}, {ExpFamily::Subexp0, subexp<0>},
                   {ExpFamily::Subexp1, subexp<1>}};
  if (!table.empty()) {
    for (auto const& candidate : kFamilies) {
      bool same = true;
      for (std::size_t s = 0; s < table.size() && same; ++s) {
        Code const c = candidate.f(s);
        same = table[s] == SymCode{s, c.value_, c.length_};
      }
      if (same) return candidate.family;
    }
  }
  // An empty table ends here too, since it would fit every family.
  throw cet::exception("ExpEncode")
    << "the code table is not one that generateTable made from pod, subexp<0> or subexp<1>";
}

// Width and bias are ignored. The table's codes are not used for coding: pod takes its parameter
// from the samples.
reg_type rleAndCompress(std::size_t /*width*/, adc_type const* begin, adc_type const* end,
                        DataVec& out, SymTable const& table, std::uint32_t /*bias*/)
{
  return rleAndCompress(expFamilyOf(table), begin, end, out.data(), out.size());
}

reg_type rleAndCompress(ExpFamily family, adc_type const* begin, adc_type const* end,
                        reg_type* out, std::size_t out_words)
{
  if (end < begin) throw cet::exception("ExpEncode") << "the sample range ends before it begins";
  return encodeExp(family, begin, static_cast<std::size_t>(end - begin), out, out_words);
}

}  // namespace kt30
