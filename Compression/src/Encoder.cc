#include "Compression/Encoder.h"

#include "CodeBook.h"
#include "Frame.h"
#include "cetlib_except/exception.h"

#include <algorithm>
#include <cstring>

namespace kt30 {

namespace detail {

std::uint64_t tableSeed(std::uint64_t hash, bool diffs) { return hash ^ (diffs ? 0xD1FFu : 0x5A3Eu); }

namespace {

// The symbol of sample i: the sample, or its difference from the one before.
inline adc_type symbolAt(adc_type const* x, std::size_t i, bool diffs)
{
  if (!diffs) return x[i];
  return static_cast<adc_type>(x[i] - (i == 0 ? 0 : x[i - 1]));
}

std::uint64_t segmentBits(std::uint64_t const* code, adc_type const* x, std::size_t begin,
                          std::size_t end, bool diffs)
{
  std::uint64_t bits = 0;
  std::size_t i = begin;
  if (diffs && i == 0 && i < end) bits += code[x[i++]] & 63;
  if (diffs) {
    for (; i < end; ++i) bits += code[static_cast<adc_type>(x[i] - x[i - 1])] & 63;
  } else {
    for (; i < end; ++i) bits += code[x[i]] & 63;
  }
  return bits;
}

void writeSegment(BitWriter& w, std::uint64_t const* code, adc_type const* x, std::size_t begin,
                  std::size_t end, bool diffs)
{
  for (std::size_t i = begin; i < end; ++i) {
    std::uint64_t const c = code[symbolAt(x, i, diffs)];
    w.put(c >> 6, static_cast<unsigned>(c & 63));
  }
}

}  // namespace
}  // namespace detail

using namespace detail;

Encoder::Encoder(SymTable const& table, bool use_diffs)
  : book_(std::make_unique<EncodeBook>(makeEncodeBook(makeEffectiveCode(table))))
  , use_diffs_(use_diffs)
{
}

Encoder::~Encoder() = default;
Encoder::Encoder(Encoder&&) noexcept = default;
Encoder& Encoder::operator=(Encoder&&) noexcept = default;

reg_type Encoder::operator()(adc_type const* begin, adc_type const* end, DataVec& out) const
{
  return (*this)(begin, end, out.data(), out.size());
}

reg_type Encoder::operator()(adc_type const* begin, adc_type const* end, reg_type* out,
                             std::size_t out_words) const
{
  if (end < begin) throw cet::exception("Encoder") << "the sample range ends before it begins";
  std::size_t const n = static_cast<std::size_t>(end - begin);
  std::uint64_t const* code = book_->code.data();
  unsigned const streams = streamsFor(n);
  std::uint64_t sizes[4] = {};
  for (unsigned s = 0; s < streams; ++s)
    sizes[s] = segmentBits(code, begin, segmentBegin(n, streams, s),
                           segmentBegin(n, streams, s + 1), use_diffs_);
  FrameHeader h;
  h.family = kFamilyTable;
  h.diffs = use_diffs_;
  h.fingerprint = book_->fingerprint;
  h.checksum = checksum(begin, n, tableSeed(book_->hash, use_diffs_));
  bool const diffs = use_diffs_;
  return writeFrame("Encoder", h, begin, n, streams, sizes, reinterpret_cast<unsigned char*>(out),
                    out_words * 8, [&](BitWriter& w, std::size_t b, std::size_t e) {
                      writeSegment(w, code, begin, b, e, diffs);
                    });
}

}  // namespace kt30
