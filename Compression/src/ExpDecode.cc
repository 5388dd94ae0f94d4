/*
 * Decodes frames of the exponential code families into the caller's sample buffer. The public
 * decode functions all end in decodeFamily, which opens the frame, checks the family, picks a book
 * for each stream, decodes, rebuilds the samples from their differences and compares the checksum.
 * The number of samples is the size of the output range and is not read from the code. The width
 * arguments have no effect on the result.
 */
#include "Compression/ExpDecode.h"

#include "ExpSymbols.h"
#include "Frame.h"
#include "StreamDecode.h"
#include "cetlib_except/exception.h"

#include <algorithm>
#include <optional>

namespace kt30 {

namespace detail {
namespace {

char const kWho[] = "ExpDecode";

// Serves the error messages only. The table family is included so that a code handed to the wrong
// decoder is named properly.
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

bool isExpFamily(std::uint8_t family)
{
  return family == kFamilyPod || family == kFamilySubexp0 || family == kFamilySubexp1;
}

// With no expected family, the header alone decides among the three exponential ones; with one
// given, a code of another family is refused.
std::size_t decodeFamily(std::optional<ExpFamily> expected, reg_type bit_count,
                         reg_type const* first_word, std::size_t words, adc_type* out_begin,
                         adc_type* out_end)
{
  FrameHeader const h = openFrame(kWho, bit_count, first_word, words, out_begin, out_end);
  if (!isExpFamily(h.family))
    throw cet::exception(kWho) << "cannot decode: the code is no exponential-family code (its "
                               << "family is " << familyName(h.family) << ")";
  if (expected && familyTag(*expected) != h.family)
    throw cet::exception(kWho) << "cannot decode: the code is of family " << familyName(h.family)
                               << ", not " << familyName(familyTag(*expected));
  // These codes hold differences by definition and have no table to identify, so their headers
  // leave both fields clear. A set one therefore counts as corruption, not as a wrong call.
  if (h.diffs || h.fingerprint != 0) throwCorrupt(kWho, "an exponential code with an impossible header");
  std::size_t const n = static_cast<std::size_t>(out_end - out_begin);
  auto const* bytes = reinterpret_cast<unsigned char const*>(first_word);
  std::size_t const code_bytes = wordsFor(bit_count) * 8;
  std::uint64_t const seed = expSeed(h.family);
  std::uint32_t check;
  if (h.mode == kModeStored) {
    readStored(h, bit_count, bytes, code_bytes, out_begin, n, kWho);
    check = checksum(out_begin, n, seed);
  } else {
    // A copy that can be changed, because the start of each pod stream is moved past its parameter
    // below.
    StreamLayout l = readLayout(kWho, h, bit_count, bytes, code_bytes);
    DecodeBook const* books[kMaxStreams];
    // Only the pointers of the streams present are set; those beyond l.streams stay uninitialized.
    for (unsigned s = 0; s < l.streams; ++s) {
      if (h.family == kFamilyPod) {
        // Each stream begins with its parameter.
        if (l.end[s] - l.start[s] < kPodParameterBits)
          throwCorrupt(kWho, "a pod stream without its parameter");
        // The parameter is read per stream, so streams may differ in it, although encodePod writes
        // the same one to all. Without the step past it, its bits would be decoded as the first
        // code.
        BitReader r(bytes, code_bytes, l.start[s]);
        books[s] = &podBook(static_cast<unsigned>(r.read(kPodParameterBits)));
        l.start[s] += kPodParameterBits;
      } else {
        books[s] = &subexpBook(h.family == kFamilySubexp0 ? 0 : 1);
      }
    }
    decodeStreams(kWho, books, bytes, code_bytes, l, out_begin, n);
    check = restoreSamples(out_begin, n, seed);  // the books give the differences
  }
  // The samples are already in the output range when this throws, so the caller must discard them.
  if (check != h.checksum)
    throwCorrupt(kWho, "the decoded samples fail the code's check (a corrupted code, or one made "
                       "for another number of samples)");
  return n;
}

}  // namespace
}  // namespace detail

std::optional<std::uint64_t> maxExpSamples(reg_type bit_count, DataVec const& code)
{
  using namespace detail;
  // A pod stream's parameter only lengthens its codes, so the book of
  // parameter 0 has the family's shortest.
  unsigned shortest = podBook(0).shortest;
  // The header can be read only if the first word is there in full. Otherwise the bound stays with
  // pod's shortest code.
  if (!code.empty() && bit_count >= 64) {
    std::uint8_t const family = unpackHeader(code[0]).family;
    if (family == kFamilySubexp0 || family == kFamilySubexp1)
      shortest = subexpBook(family == kFamilySubexp0 ? 0 : 1).shortest;
  }
  return frameCapacity(bit_count, code.data(), code.size(), shortest, isExpFamily);
}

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
// No size is given here, so the word count follows from bit_count and the caller must make sure
// that many words can be read.
std::size_t decodePod(std::size_t width, reg_type bit_count, reg_type const* first_word,
                      adc_type* out_begin, adc_type* out_end)
{
  return decodePod(width, bit_count, first_word, wordsFor(bit_count), out_begin, out_end);
}

// Unlike decodeExp, this insists on its family: a pod or subexp1 code throws even though its
// header would be enough to decode it.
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

// Takes the same path as decodeSubexp0; the expected family is the only difference, since book and
// seed follow from the header.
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
// As with the other pointer forms without a size, the buffer must hold wordsFor(bit_count) words.
std::size_t decodeSubexp1(std::size_t width, reg_type bit_count, reg_type const* first_word,
                          adc_type* out_begin, adc_type* out_end)
{
  return decodeSubexp1(width, bit_count, first_word, wordsFor(bit_count), out_begin, out_end);
}

}  // namespace kt30
