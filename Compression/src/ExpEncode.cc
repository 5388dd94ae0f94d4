#include "Compression/ExpEncode.h"

#include "ExpSymbols.h"
#include "Frame.h"
#include "StreamEncode.h"
#include "cetlib_except/exception.h"

#include <algorithm>
#include <cstring>
#include <vector>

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
  for (std::size_t i = 0; i < count; i += kPodSampleStep) {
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
  throw cet::exception("ExpEncode")
    << "the code table is not one that generateTable made from pod, subexp<0> or subexp<1>";
}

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
