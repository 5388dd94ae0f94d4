/*
 * Encodes samples with a code table prepared once in the constructor. Each call turns the samples
 * into symbols, either themselves or their differences, gathers facts about them under a seed tied
 * to table and mode, and leaves the frame layout to encodeFrame, which calls back for the codes of
 * each stream.
 */
#include "Compression/Encoder.h"

#include "CodeBook.h"
#include "Frame.h"
#include "StreamEncode.h"
#include "cetlib_except/exception.h"

#include <algorithm>
#include <cstring>

namespace kt30 {

namespace detail {

// The two constants differ, so one table gives different seeds with and without differences.
std::uint64_t tableSeed(std::uint64_t hash, bool diffs) { return hash ^ (diffs ? 0xD1FFu : 0x5A3Eu); }

namespace {

// Looks up a sample's packed code; the array needs an entry for each 16-bit value.
struct BookCodes {
  std::uint64_t const* code;
  std::uint64_t operator()(adc_type s) const { return code[s]; }
};

reg_type encodeTable(EncodeBook const& book, bool diffs, adc_type const* begin, std::size_t n,
                     reg_type* out, std::size_t out_words)
{
  FrameHeader h;
  h.family = kFamilyTable;
  h.diffs = diffs;
  h.fingerprint = book.fingerprint;
  std::uint64_t const seed = tableSeed(book.hash, diffs);
  SampleFacts facts;
  adc_type const* symbols = begin;
  if (diffs)
    symbols = differences(begin, n, false, seed, &facts);
  else
    facts = examine(begin, n, seed);
  BookCodes const codes{book.code.data()};
  return encodeFrame("Encoder", h, facts, begin, n, reinterpret_cast<unsigned char*>(out),
                     out_words * 8,
                     [&](FastWriter& w, unsigned, std::size_t first, std::size_t count,
                         unsigned char const* guard) {
                       // Each stream codes its own slice, count symbols from first on.
                       return writeCodes(w, codes, symbols + first, count, guard);
                     });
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
  // The vector's present size is the room for the code; it is not grown here.
  return (*this)(begin, end, out.data(), out.size());
}

reg_type Encoder::operator()(adc_type const* begin, adc_type const* end, reg_type* out,
                             std::size_t out_words) const
{
  // Checked before the cast below, which would turn a negative distance into a huge count.
  if (end < begin) throw cet::exception("Encoder") << "the sample range ends before it begins";
  return encodeTable(*book_, use_diffs_, begin, static_cast<std::size_t>(end - begin), out,
                     out_words);
}

}  // namespace kt30
