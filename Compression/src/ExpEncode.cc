/*
 * Encodes samples with one of the exponential families. The samples become difference symbols, for
 * pod a Rice parameter is chosen from them, and encodeFrame then has each stream written from a
 * ready table of codes. A caller names the family directly or hands over a code table, which
 * serves only to recognise the family.
 */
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
// log2 of their mean (each symbol counted as at most kPodMeanCap, so that a
// few large ones don't sway it), the one that codes every kPodSampleStep-th
// symbol shortest.
constexpr std::uint32_t kPodMeanCap = 1023;
constexpr std::size_t kPodSampleStep = 16;

// Sums in 32 bits by chunks: a full one reaches at most 1048576 x 1023 = 1072693248, which fits,
// and then goes into the 64-bit total.
std::uint64_t cappedSum(adc_type const* u, std::size_t count)
{
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < count;) {
    std::size_t const chunk = std::min<std::size_t>(count - i, 1u << 20);
    std::uint32_t part = 0;  // at most 2^20 x 1023
    for (std::size_t j = i; j < i + chunk; ++j) part += std::min<std::uint32_t>(u[j], kPodMeanCap);
    sum += part;
    i += chunk;
  }
  return sum;
}

// Returns a parameter below kPodParameters, and 0 for no symbols.
unsigned choosePodParameter(adc_type const* u, std::size_t count)
{
  std::uint64_t const mean = count ? cappedSum(u, count) / count : 0;
  // The logarithm rounded down: a mean of 100 has 7 bits, so the centre is 6 and the candidates
  // are 0, 5, 6 and 7.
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
      // The length podCode would give. For v = 100, parameter 0 escapes at 32 bits, 5 costs 3 + 1
      // + 5 = 9, and 6 and 7 cost 8 each.
      bits[k] += q < kPodEscapeRun ? q + 1 + candidates[k] : 32;
    }
  }
  int best = 0;
  // On a tie the earlier candidate stays, so 6 wins over 7 in that example.
  for (int k = 1; k < 4; ++k)
    if (bits[k] < bits[best]) best = k;
  return candidates[best];
}

reg_type encodeExp(ExpFamily family, adc_type const* begin, std::size_t n, reg_type* out,
                   std::size_t out_words)
{
  FrameHeader h;
  h.family = familyTag(family);
  SampleFacts facts;
  // The family must be in the header before this call, as the seed depends on it.
  adc_type const* const u = differences(begin, n, true, expSeed(h.family), &facts);
  auto* const bytes = reinterpret_cast<unsigned char*>(out);
  if (family != ExpFamily::Pod) {
    TableCodes const codes{subexpCodes(family == ExpFamily::Subexp0 ? 0 : 1)};
    return encodeFrame("ExpEncode", h, facts, begin, n, bytes, out_words * 8,
                       [&](FastWriter& w, unsigned, std::size_t first, std::size_t count,
                           unsigned char const* guard) {
                         return writeCodes(w, codes, u + first, count, guard);
                       });
  }
  // One parameter for all streams: they then share one decoding table.
  unsigned const p = choosePodParameter(u, n);
  TableCodes const codes{podCodes(p)};
  return encodeFrame("ExpEncode", h, facts, begin, n, bytes, out_words * 8,
                     [&](FastWriter& w, unsigned, std::size_t first, std::size_t count,
                         unsigned char const* guard) {
                       // The parameter leads every stream, where the decoder reads it before the
                       // first code.
                       w.put(p, kPodParameterBits);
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
