/*
 * Decodes what the table Encoder made, back into samples in the caller's buffer. The constructor
 * builds the decoding book once, and decoding only reads it. Each decode opens the frame, checks
 * that family, difference mode and table match, fills the output either from stored samples or
 * from the coded streams, and compares a checksum. The other overloads only work out the pointer
 * and the word count for the first one.
 */
#include "Compression/Decoder.h"

#include "CodeBook.h"
#include "Frame.h"
#include "StreamDecode.h"
#include "cetlib_except/exception.h"

#include <algorithm>
#include <cstring>

namespace kt30 {

namespace detail {

std::uint64_t tableSeed(std::uint64_t hash, bool diffs);

namespace {

char const kWho[] = "Decoder";

}  // namespace
}  // namespace detail

using namespace detail;

// A faulty table throws here, from makeEffectiveCode, so no Decoder exists without a book. One
// that has been moved from has lost its book and must not decode.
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
  // The fingerprint is a single byte, so another table can pass this test by chance. The checksum
  // seed below depends on the full hash as a second test.
  if (h.fingerprint != book_->fingerprint)
    throw cet::exception(kWho) << "cannot decode: the code was made with another code table";
  std::size_t const n = static_cast<std::size_t>(out_end - out_begin);
  DecodeBook const& book = *book_;
  auto const* bytes = reinterpret_cast<unsigned char const*>(first_word);
  std::size_t const code_bytes = wordsFor(bit_count) * 8;
  std::uint64_t const seed = tableSeed(book_->hash, use_diffs);
  std::uint32_t check;
  // Stored frames hold the samples themselves, even in difference mode, so they are only
  // checksummed and no running sum is applied.
  if (h.mode == kModeStored) {
    readStored(h, bit_count, bytes, code_bytes, out_begin, n, kWho);
    check = checksum(out_begin, n, seed);
  } else {
    DecodeBook const* books[kMaxStreams];
    std::fill(books, books + kMaxStreams, &book);
    decodeStreams(kWho, books, bytes, code_bytes, readLayout(kWho, h, bit_count, bytes, code_bytes),
                  out_begin, n);
    check = use_diffs ? restoreSamples(out_begin, n, seed) : checksum(out_begin, n, seed);
  }
  // The check comes after decoding, so when this throws, the output range has already been
  // overwritten.
  if (check != h.checksum)
    throwCorrupt(kWho, "the decoded samples fail the code's check (a corrupted code, or one made "
                       "for another number of samples)");
  return n;
}

std::optional<std::uint64_t> Decoder::maxSamples(reg_type bit_count, DataVec const& code) const
{
  return frameCapacity(bit_count, code.data(), code.size(), book_->shortest,
                       [](std::uint8_t family) { return family == kFamilyTable; });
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
  // With no bits the iterator may be the end of an empty vector, which must not be dereferenced.
  return (*this)(bit_count, bit_count == 0 ? nullptr : &*first_word, out_begin, out_end, use_diffs);
}

}  // namespace kt30
