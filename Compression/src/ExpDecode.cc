#include "Compression/ExpDecode.h"

#include "ExpSymbols.h"
#include "Frame.h"
#include "PrefixSum.h"
#include "cetlib_except/exception.h"

#include <algorithm>
#include <optional>

namespace kt30 {

namespace detail {

std::uint64_t expSeed(std::uint8_t family);
std::uint8_t familyTag(ExpFamily f);

namespace {

char const kWho[] = "ExpDecode";

// The number of one bits at the top of v.
inline unsigned leadingOnes(std::uint64_t v) { return ~v == 0 ? 64 : __builtin_clzll(~v); }

template <unsigned k>
inline unsigned subexpSymbol(std::uint64_t bits, adc_type* symbol)
{
  unsigned const u = leadingOnes(bits);
  if (u == 0) {
    // n below 2^k: k low bits after the zero.
    *symbol = k == 0 ? 0 : static_cast<adc_type>((bits << 1) >> (64 - k));
    return 1 + k;
  }
  unsigned const b = u + k - 1;
  if (b > 15) throwCorrupt(kWho, "a subexponential code of a symbol above 16 bits");
  std::uint64_t const low = b == 0 ? 0 : (bits << (u + 1)) >> (64 - b);
  *symbol = static_cast<adc_type>((std::uint64_t{1} << b) | low);
  return u + 1 + b;
}

inline unsigned podSymbol(std::uint64_t bits, unsigned p, adc_type* symbol)
{
  unsigned const q = leadingOnes(bits);
  if (q >= kPodEscapeRun) {
    *symbol = static_cast<adc_type>((bits << kPodEscapeRun) >> 48);
    return 32;
  }
  std::uint64_t const low = p == 0 ? 0 : (bits << (q + 1)) >> (64 - p);
  std::uint64_t const u = std::uint64_t{q} << p | low;
  if (u > 0xFFFF) throwCorrupt(kWho, "a pod code of a symbol above 16 bits");
  *symbol = static_cast<adc_type>(u);
  return q + 1 + p;
}

void checkInside(BitReader const& r, std::uint64_t end)
{
  if (r.position() > end) throwCorrupt(kWho, "a stream ends in the middle of a code");
}

void decodeStream(std::uint8_t family, unsigned char const* code, std::size_t code_bytes,
                  std::uint64_t start, std::uint64_t end, adc_type* out, std::size_t count)
{
  BitReader r(code, code_bytes, start);
  if (family == kFamilyPod) {
    for (std::size_t b = 0; b < count; b += kPodBlock) {
      unsigned const p = static_cast<unsigned>(r.read(kPodHeaderBits));
      checkInside(r, end);
      std::size_t const block_end = std::min<std::size_t>(b + kPodBlock, count);
      if (p == kPodZeroBlock) {
        std::fill(out + b, out + block_end, adc_type{0});
        continue;
      }
      if (p > kPodMaxParameter) throwCorrupt(kWho, "a pod block of an unknown kind");
      for (std::size_t i = b; i < block_end; ++i) {
        r.skip(podSymbol(r.peek(), p, &out[i]));
        checkInside(r, end);
      }
    }
  } else {
    for (std::size_t i = 0; i < count; ++i) {
      std::uint64_t const bits = r.peek();
      r.skip(family == kFamilySubexp0 ? subexpSymbol<0>(bits, &out[i])
                                      : subexpSymbol<1>(bits, &out[i]));
      checkInside(r, end);
    }
  }
  if (r.position() != end) throwCorrupt(kWho, "a stream holds more bits than its samples need");
}

char const* familyName(std::uint8_t family)
{
  switch (family) {
  case kFamilyPod: return "pod";
  case kFamilySubexp0: return "subexp0";
  case kFamilySubexp1: return "subexp1";
  case kFamilyTable: return "table";
  }
  return "unknown";
}

std::size_t decodeFamily(std::optional<ExpFamily> expected, reg_type bit_count,
                         reg_type const* first_word, std::size_t words, adc_type* out_begin,
                         adc_type* out_end)
{
  FrameHeader const h = openFrame(kWho, bit_count, first_word, words, out_begin, out_end);
  if (h.family != kFamilyPod && h.family != kFamilySubexp0 && h.family != kFamilySubexp1)
    throw cet::exception(kWho) << "cannot decode: the code is no exponential-family code (its "
                               << "family is " << familyName(h.family) << ")";
  if (expected && familyTag(*expected) != h.family)
    throw cet::exception(kWho) << "cannot decode: the code is of family " << familyName(h.family)
                               << ", not " << familyName(familyTag(*expected));
  if (h.diffs || h.fingerprint != 0) throwCorrupt(kWho, "an exponential code with an impossible header");
  std::size_t const n = static_cast<std::size_t>(out_end - out_begin);
  readFrame(kWho, h, bit_count, first_word, out_begin, n,
            [&](unsigned char const* code, std::size_t code_bytes, std::uint64_t start,
                std::uint64_t end, adc_type* out, std::size_t count) {
              decodeStream(h.family, code, code_bytes, start, end, out, count);
            });
  if (h.mode == kModeCoded) runningSum<true>(out_begin, n);
  if (checksum(out_begin, n, expSeed(h.family)) != h.checksum)
    throwCorrupt(kWho, "the decoded samples fail the code's check (a corrupted code, or one made "
                       "for another number of samples)");
  return n;
}

}  // namespace
}  // namespace detail

using detail::decodeFamily;
using detail::wordsFor;

std::size_t decodeExp(reg_type bit_count, reg_type const* first_word, std::size_t words,
                      adc_type* out_begin, adc_type* out_end)
{
  return decodeFamily(std::nullopt, bit_count, first_word, words, out_begin, out_end);
}

std::size_t decodePod(std::size_t, reg_type bit_count, reg_type const* first_word,
                      std::size_t words, adc_type* out_begin, adc_type* out_end)
{
  return decodeFamily(std::nullopt, bit_count, first_word, words, out_begin, out_end);
}
std::size_t decodePod(std::size_t width, reg_type bit_count, DataVec const& code,
                      adc_type* out_begin, adc_type* out_end)
{
  return decodePod(width, bit_count, code.data(), code.size(), out_begin, out_end);
}
std::size_t decodePod(std::size_t width, reg_type bit_count, reg_type const* first_word,
                      adc_type* out_begin, adc_type* out_end)
{
  return decodePod(width, bit_count, first_word, wordsFor(bit_count), out_begin, out_end);
}

std::size_t decodeSubexp0(std::size_t, reg_type bit_count, reg_type const* first_word,
                          std::size_t words, adc_type* out_begin, adc_type* out_end)
{
  return decodeFamily(ExpFamily::Subexp0, bit_count, first_word, words, out_begin, out_end);
}
std::size_t decodeSubexp0(std::size_t width, reg_type bit_count, DataVec const& code,
                          adc_type* out_begin, adc_type* out_end)
{
  return decodeSubexp0(width, bit_count, code.data(), code.size(), out_begin, out_end);
}
std::size_t decodeSubexp0(std::size_t width, reg_type bit_count, reg_type const* first_word,
                          adc_type* out_begin, adc_type* out_end)
{
  return decodeSubexp0(width, bit_count, first_word, wordsFor(bit_count), out_begin, out_end);
}

std::size_t decodeSubexp1(std::size_t, reg_type bit_count, reg_type const* first_word,
                          std::size_t words, adc_type* out_begin, adc_type* out_end)
{
  return decodeFamily(ExpFamily::Subexp1, bit_count, first_word, words, out_begin, out_end);
}
std::size_t decodeSubexp1(std::size_t width, reg_type bit_count, DataVec const& code,
                          adc_type* out_begin, adc_type* out_end)
{
  return decodeSubexp1(width, bit_count, code.data(), code.size(), out_begin, out_end);
}
std::size_t decodeSubexp1(std::size_t width, reg_type bit_count, reg_type const* first_word,
                          adc_type* out_begin, adc_type* out_end)
{
  return decodeSubexp1(width, bit_count, first_word, wordsFor(bit_count), out_begin, out_end);
}

}  // namespace kt30
