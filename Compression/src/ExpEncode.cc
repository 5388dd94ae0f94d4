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

// The Rice parameter for a stream of symbols: among 0 and the neighbours of
// log2 of their mean (each symbol counted as at most kPodMeanCap, so that a
// few large ones don't sway it), the one that codes every kPodSampleStep-th
// symbol shortest.
constexpr std::uint32_t kPodMeanCap = 1023;
constexpr std::size_t kPodSampleStep = 16;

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

#if defined(__GNUC__) && !defined(__clang__)
// A strided loop, cheapest as it is: kept from being vectorised by gathers.
__attribute__((optimize("no-tree-vectorize")))
#endif
std::uint64_t sampledPodBits(adc_type const* u, std::size_t count, unsigned p)
{
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < count; i += kPodSampleStep) {
    std::uint32_t const q = static_cast<std::uint32_t>(u[i]) >> p;
    bits += q < kPodEscapeRun ? q + 1 + p : 32;
  }
  return bits;
}

unsigned choosePodParameter(adc_type const* u, std::size_t count)
{
  std::uint64_t const mean = count ? cappedSum(u, count) / count : 0;
  unsigned const centre = mean == 0 ? 0 : bitWidth(mean) - 1;
  // Parameter 0 too: a few escapes among zeros may cost least with it.
  unsigned best = 0;
  std::uint64_t best_bits = sampledPodBits(u, count, 0);
  for (unsigned p = centre <= 1 ? 1 : centre - 1; p <= std::min(centre + 1, kPodParameters - 1); ++p) {
    std::uint64_t const bits = sampledPodBits(u, count, p);
    if (bits < best_bits) {
      best_bits = bits;
      best = p;
    }
  }
  return best;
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
  std::size_t const n = static_cast<std::size_t>(end - begin);
  FrameHeader h;
  h.family = familyTag(family);
  adc_type const* const u = differences(begin, n, true);
  auto* const bytes = reinterpret_cast<unsigned char*>(out);
  if (family != ExpFamily::Pod) {
    TableCodes const codes{subexpCodes(family == ExpFamily::Subexp0 ? 0 : 1)};
    return encodeFrame("ExpEncode", h, expSeed(h.family), begin, n, bytes, out_words * 8,
                       [&](FastWriter& w, unsigned, std::size_t first, std::size_t count,
                           unsigned char const* guard) {
                         return writeCodes(w, codes, u + first, count, guard);
                       });
  }
  return encodeFrame("ExpEncode", h, expSeed(h.family), begin, n, bytes, out_words * 8,
                     [&](FastWriter& w, unsigned, std::size_t first, std::size_t count,
                         unsigned char const* guard) {
                       unsigned const p = choosePodParameter(u + first, count);
                       w.put(p, kPodParameterBits);
                       TableCodes const codes{podCodes(p)};
                       return writeCodes(w, codes, u + first, count, guard);
                     });
}

}  // namespace kt30
