#include "Compression/Decoder.h"

#include "CodeBook.h"
#include "Frame.h"
#include "cetlib_except/exception.h"

#include <algorithm>

namespace kt30 {

namespace detail {

std::uint64_t tableSeed(std::uint64_t hash, bool diffs);

namespace {

char const kWho[] = "Decoder";

// One symbol from a code whose first kFastBits bits did not give one.
inline unsigned slowSymbol(DecodeBook const& book, std::uint64_t bits, adc_type* symbol)
{
  auto it = std::upper_bound(book.all.begin(), book.all.end(), bits,
                             [](std::uint64_t v, LongCode const& c) { return v < c.start; });
  if (it == book.all.begin()) throwCorrupt(kWho, "a bit pattern that is no code of the table");
  --it;
  if (((bits - it->start) >> (64 - it->length)) != 0)
    throwCorrupt(kWho, "a bit pattern that is no code of the table");
  if (it->symbol == kEscapeSymbol) {
    *symbol = static_cast<adc_type>((bits << it->length) >> 48);
    return it->length + 16;
  }
  *symbol = static_cast<adc_type>(it->symbol);
  return it->length;
}

// Decodes the `count` symbols of one stream, which must take exactly its bits.
void decodeStream(DecodeBook const& book, unsigned char const* code, std::size_t code_bytes,
                  std::uint64_t start, std::uint64_t end, adc_type* out, std::size_t count)
{
  BitReader r(code, code_bytes, start);
  std::uint64_t const* fast = book.fast.data();
  for (std::size_t i = 0; i < count; ++i) {
    std::uint64_t const bits = r.peek();
    std::uint64_t const e = fast[bits >> (64 - kFastBits)];
    if (fastCount(e) != 0) {
      out[i] = static_cast<adc_type>(e);
      r.skip(fastFirstBits(e));
    } else {
      r.skip(slowSymbol(book, bits, &out[i]));
    }
    if (r.position() > end) throwCorrupt(kWho, "a stream ends in the middle of a code");
  }
  if (r.position() != end) throwCorrupt(kWho, "a stream holds more bits than its samples need");
}

}  // namespace
}  // namespace detail

using namespace detail;

Decoder::Decoder(SymTable const& table)
  : book_(std::make_unique<DecodeBook>(makeDecodeBook(makeEffectiveCode(table))))
{
}

Decoder::~Decoder() = default;
Decoder::Decoder(Decoder&&) noexcept = default;
Decoder& Decoder::operator=(Decoder&&) noexcept = default;

std::size_t Decoder::operator()(reg_type bit_count, reg_type const* first_word, std::size_t words,
                                adc_type* out_begin, adc_type* out_end, bool use_diffs) const
{
  FrameHeader const h = openFrame(kWho, bit_count, first_word, words, out_begin, out_end);
  if (h.family != kFamilyTable) throwCorrupt(kWho, "the code was not made by the table Encoder");
  if (h.diffs != use_diffs)
    throw cet::exception(kWho) << "cannot decode: the code was made "
                               << (h.diffs ? "with" : "without")
                               << " difference mode and is decoded "
                               << (use_diffs ? "with" : "without") << " it";
  if (h.fingerprint != book_->fingerprint)
    throw cet::exception(kWho) << "cannot decode: the code was made with another code table";
  std::size_t const n = static_cast<std::size_t>(out_end - out_begin);
  DecodeBook const& book = *book_;
  readFrame(kWho, h, bit_count, first_word, out_begin, n,
            [&](unsigned char const* code, std::size_t code_bytes, std::uint64_t start,
                std::uint64_t end, adc_type* out, std::size_t count) {
              decodeStream(book, code, code_bytes, start, end, out, count);
            });
  if (h.mode == kModeCoded && use_diffs)
    for (std::size_t i = 1; i < n; ++i)
      out_begin[i] = static_cast<adc_type>(out_begin[i] + out_begin[i - 1]);
  if (checksum(out_begin, n, tableSeed(book_->hash, use_diffs)) != h.checksum)
    throwCorrupt(kWho, "the decoded samples fail the code's check (a corrupted code, or one made "
                       "for another number of samples)");
  return n;
}

std::size_t Decoder::operator()(reg_type bit_count, DataVec const& code, adc_type* out_begin,
                                adc_type* out_end, bool use_diffs) const
{
  return (*this)(bit_count, code.data(), code.size(), out_begin, out_end, use_diffs);
}

std::size_t Decoder::operator()(reg_type bit_count, reg_type const* first_word,
                                adc_type* out_begin, adc_type* out_end, bool use_diffs) const
{
  return (*this)(bit_count, first_word, wordsFor(bit_count), out_begin, out_end, use_diffs);
}

std::size_t Decoder::operator()(reg_type bit_count, DataVec::const_iterator first_word,
                                adc_type* out_begin, adc_type* out_end, bool use_diffs) const
{
  return (*this)(bit_count, bit_count == 0 ? nullptr : &*first_word, out_begin, out_end, use_diffs);
}

}  // namespace kt30
