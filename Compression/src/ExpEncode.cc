#include "Compression/ExpEncode.h"

#include "ExpSymbols.h"
#include "Frame.h"
#include "cetlib_except/exception.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace kt30 {

namespace detail {

std::uint64_t expSeed(std::uint8_t family) { return 0xE4B0C0DE00000000ull | family; }

std::uint8_t familyTag(ExpFamily f)
{
  switch (f) {
  case ExpFamily::Pod: return kFamilyPod;
  case ExpFamily::Subexp0: return kFamilySubexp0;
  case ExpFamily::Subexp1: return kFamilySubexp1;
  }
  return 0;
}

namespace {

// The pod parameter that makes the block of symbols [begin, begin + count)
// shortest, and the block's bits. Parameters above log2 of the mean + 1
// never help; smaller ones may, when a few large symbols take escapes.
unsigned choosePodParameter(adc_type const* x, std::size_t begin, std::size_t count,
                            std::uint64_t* bits)
{
  std::uint64_t sum = 0;
  adc_type u[kPodBlock];
  for (std::size_t j = 0; j < count; ++j) {
    u[j] = expSymbolAt(x, begin + j);
    sum += u[j];
  }
  if (sum == 0) {
    *bits = kPodHeaderBits;
    return kPodZeroBlock;
  }
  std::uint64_t const mean = sum / count;
  unsigned const top = std::min(bitWidth(mean), kPodMaxParameter);
  unsigned best = 0;
  std::uint64_t best_bits = ~std::uint64_t{0};
  for (unsigned p = 0; p <= top; ++p) {
    std::uint64_t b = 0;
    for (std::size_t j = 0; j < count; ++j) b += podLength(u[j], p);
    if (b < best_bits) {
      best_bits = b;
      best = p;
    }
  }
  *bits = kPodHeaderBits + best_bits;
  return best;
}

class ExpSegmentCoder {
public:
  ExpSegmentCoder(ExpFamily family, adc_type const* x) : family_(family), x_(x) {}

  std::uint64_t measure(std::size_t begin, std::size_t end)
  {
    std::uint64_t bits = 0;
    if (family_ == ExpFamily::Pod) {
      for (std::size_t b = begin; b < end; b += kPodBlock) {
        std::uint64_t block_bits;
        parameters_.push_back(static_cast<unsigned char>(
          choosePodParameter(x_, b, std::min<std::size_t>(kPodBlock, end - b), &block_bits)));
        bits += block_bits;
      }
    } else if (family_ == ExpFamily::Subexp0) {
      for (std::size_t i = begin; i < end; ++i) bits += subexpCode<0>(expSymbolAt(x_, i)) & 63;
    } else {
      for (std::size_t i = begin; i < end; ++i) bits += subexpCode<1>(expSymbolAt(x_, i)) & 63;
    }
    return bits;
  }

  void write(BitWriter& w, std::size_t begin, std::size_t end)
  {
    if (family_ == ExpFamily::Pod) {
      for (std::size_t b = begin; b < end; b += kPodBlock) {
        unsigned const p = parameters_[next_parameter_++];
        w.put(p, kPodHeaderBits);
        if (p == kPodZeroBlock) continue;
        for (std::size_t i = b; i < std::min<std::size_t>(b + kPodBlock, end); ++i) {
          std::uint64_t const c = podCode(expSymbolAt(x_, i), p);
          w.put(c >> 6, c & 63);
        }
      }
    } else {
      for (std::size_t i = begin; i < end; ++i) {
        std::uint64_t const c = family_ == ExpFamily::Subexp0 ? subexpCode<0>(expSymbolAt(x_, i))
                                                              : subexpCode<1>(expSymbolAt(x_, i));
        w.put(c >> 6, c & 63);
      }
    }
  }

private:
  ExpFamily family_;
  adc_type const* x_;
  std::vector<unsigned char> parameters_;  // pod: one per block, in order
  std::size_t next_parameter_ = 0;
};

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
  unsigned const streams = streamsFor(n);
  ExpSegmentCoder coder(family, begin);
  std::uint64_t sizes[4] = {};
  for (unsigned s = 0; s < streams; ++s)
    sizes[s] = coder.measure(segmentBegin(n, streams, s), segmentBegin(n, streams, s + 1));
  FrameHeader h;
  h.family = familyTag(family);
  h.checksum = checksum(begin, n, expSeed(h.family));
  return writeFrame("ExpEncode", h, begin, n, streams, sizes, reinterpret_cast<unsigned char*>(out),
                    out_words * 8, [&](BitWriter& w, std::size_t b, std::size_t e) {
                      coder.write(w, b, e);
                    });
}

}  // namespace kt30
