/*
 * Converts between FrameHeader and the 64-bit word that opens a code, and handles what surrounds
 * the symbol codes: the sample check, the stored form and the stream boundaries. A decoder starts
 * with openFrame, whose mode decides what follows: readStored for fixed-width samples, readLayout
 * for coded streams. Both begin at bit 64, right after the header. Inconsistent input ends in
 * throwCorrupt, while frameCapacity answers with a number or nullopt instead.
 */
#include "Frame.h"

#include "cetlib_except/exception.h"

#include <algorithm>
#include <cstring>

namespace kt30::detail {

// Header word, bit 0 the lowest:
//   0-7 family, 8-9 mode, 10 difference mode, 11-15 stored width,
//   16-17 log2 of the stream count, 18-23 bits of each stream-size field,
//   24-31 table fingerprint, 32-63 checksum of the samples.
std::uint64_t packHeader(FrameHeader const& h)
{
  // The masks keep an oversized value from spilling into the next field. Family 0xA1 in stored
  // mode at width 12 gives 0xA1 + 0x100 + 0x6000 = 0x61A1 in the low bits.
  return std::uint64_t{h.family} | std::uint64_t{h.mode & 3} << 8 | std::uint64_t{h.diffs} << 10 |
         std::uint64_t{h.stored_width & 31} << 11 | std::uint64_t{h.log2_streams & 3} << 16 |
         std::uint64_t{h.size_bits & 63} << 18 | std::uint64_t{h.fingerprint} << 24 |
         std::uint64_t{h.checksum} << 32;
}

void writeHeader(FrameHeader const& h, unsigned char* out)
{
  std::uint64_t const word = packHeader(h);
  std::memcpy(out, &word, 8);
}

void checkCapacity(char const* who, std::uint64_t bits, std::size_t n, std::size_t out_bytes)
{
  // An exact fit passes, and the message counts the room in 64-bit words.
  if (bits > static_cast<std::uint64_t>(out_bytes) * 8)
    throw cet::exception(who) << "the output of " << out_bytes / 8 << " words cannot hold the "
                              << bits << " bits of the code of " << n << " samples";
}

FrameHeader unpackHeader(std::uint64_t word)
{
  FrameHeader h;
  // Nothing is validated here, so the fields may hold values no encoder writes, such as mode 3 or
  // width 31. openFrame checks the mode, readStored and readLayout the rest.
  h.family = static_cast<std::uint8_t>(word);
  h.mode = (word >> 8) & 3;
  h.diffs = (word >> 10) & 1;
  h.stored_width = (word >> 11) & 31;
  h.log2_streams = (word >> 16) & 3;
  h.size_bits = (word >> 18) & 63;
  h.fingerprint = static_cast<std::uint8_t>(word >> 24);
  h.checksum = static_cast<std::uint32_t>(word >> 32);
  return h;
}

// Four independent lanes over 64-bit groups of four samples; each step is a
// bijection of the lane, so any change of one group changes the result. The
// same pass ORs the samples together for their stored width.
std::uint32_t checksum(adc_type const* x, std::size_t n, std::uint64_t seed, unsigned* width)
{
  CheckState c(seed);
  std::size_t i = 0;
  // Whole rounds of sixteen first, then single samples: 35 samples make two rounds and three
  // singles. finishRunningSum in PrefixSum.h must keep the same split, or the decoder's check
  // would differ from this one.
  for (; i + 16 <= n; i += 16) {
#if defined(__SSE2__)
    c.round(_mm_loadu_si128(reinterpret_cast<__m128i const*>(x + i)),
            _mm_loadu_si128(reinterpret_cast<__m128i const*>(x + i + 8)));
#else
    std::uint64_t w[4];
    std::memcpy(w, x + i, sizeof w);
    c.round(w[0], w[1], w[2], w[3]);
#endif
  }
  for (; i < n; ++i) c.sample(x[i]);
  if (width) *width = c.width();
  return c.finish(n);
}

std::uint64_t writeStored(FrameHeader h, adc_type const* x, std::size_t n, unsigned width,
                          unsigned char* out, std::size_t out_bytes)
{
  // h is a copy, so the caller's header stays as it was. Its family, fingerprint and checksum must
  // already be set; the stream fields are zeroed because readStored rejects anything else.
  h.mode = kModeStored;
  h.stored_width = width;
  h.log2_streams = 0;
  h.size_bits = 0;
  writeHeader(h, out);
  BitWriter w(out, out_bytes, 64);
  // Width 0 means every sample is zero, and the code is the header alone.
  if (width != 0)
    for (std::size_t i = 0; i < n; ++i) w.put(x[i], width);
  std::uint64_t const bits = w.bitPosition();
  w.finish();
  return bits;
}

void readStored(FrameHeader const& h, std::uint64_t bit_count, unsigned char const* code,
                std::size_t code_bytes, adc_type* out, std::size_t n, char const* who)
{
  unsigned const width = h.stored_width;
  // The five-bit field can hold 17 to 31, which no 16-bit sample needs.
  if (width > 16 || h.log2_streams != 0 || h.size_bits != 0)
    throwCorrupt(who, "a stored code with an impossible header");
  // The length must match exactly: 100 samples of 12 bits take 64 + 1200 = 1264 bits.
  if (bit_count != 64 + static_cast<std::uint64_t>(width) * n)
    throwCorrupt(who, "a stored code of " + std::to_string(bit_count) + " bits cannot hold " +
                        std::to_string(n) + " samples of " + std::to_string(width) + " bits");
  if (width == 0) {
    std::fill(out, out + n, adc_type{0});
    return;
  }
  BitReader r(code, code_bytes, 64);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<adc_type>(r.read(width));
}

void throwCorrupt(char const* who, std::string const& what)
{
  throw cet::exception(who) << "cannot decode: " << what;
}

FrameHeader openFrame(char const* who, std::uint64_t bit_count, reg_type const* first_word,
                      std::size_t words, adc_type const* out_begin, adc_type const* out_end)
{
  if (out_end < out_begin) throw cet::exception(who) << "the output range ends before it begins";
  if (wordsFor(bit_count) > words)
    throwCorrupt(who, "the bit count " + std::to_string(bit_count) + " exceeds the " +
                        std::to_string(words) + " code words");
  // Together with the word count above, this guarantees that first_word[0] can be read.
  if (bit_count < 64 || first_word == nullptr)
    throwCorrupt(who, "the code is shorter than its header (" + std::to_string(bit_count) +
                        " bits)");
  FrameHeader const h = unpackHeader(first_word[0]);
  if (h.mode != kModeCoded && h.mode != kModeStored)
    throwCorrupt(who, "unknown mode in the code header");
  return h;
}

std::optional<std::uint64_t> frameCapacity(std::uint64_t bit_count, reg_type const* first_word,
                                           std::size_t words, unsigned shortest,
                                           bool (*own_family)(std::uint8_t))
{
  // This zero is a real bound of no samples, unlike nullopt below, which means no bound.
  if (bit_count < 64 || first_word == nullptr || words == 0) return 0;
  std::uint64_t const payload = bit_count - 64;
  FrameHeader const h = unpackHeader(first_word[0]);
  if (h.mode == kModeStored && own_family(h.family)) {
    if (h.stored_width == 0) return std::nullopt;
    return payload / h.stored_width;
  }
  // The max avoids a division by zero. With 1064 bits and a shortest code of 2 bits, the bound is
  // 500 samples.
  return payload / std::max(shortest, 1u);
}

StreamLayout readLayout(char const* who, FrameHeader const& h, std::uint64_t bit_count,
                        unsigned char const* code, std::size_t code_bytes)
{
  StreamLayout l;
  if (h.log2_streams > kMaxLog2Streams || h.size_bits > kMaxSizeFieldBits || h.stored_width != 0)
    throwCorrupt(who, "a coded frame with an impossible header");
  l.streams = 1u << h.log2_streams;
  // A single stream has no size field, and several streams must have one.
  if ((l.streams == 1) != (h.size_bits == 0)) throwCorrupt(who, "a coded frame with an impossible header");
  // The last stream's size is not sent. Four streams with 20-bit fields spend 60 bits, so the
  // first stream starts at bit 124.
  std::uint64_t const fields = static_cast<std::uint64_t>(l.streams - 1) * h.size_bits;
  if (64 + fields > bit_count) throwCorrupt(who, "the code ends inside its stream sizes");
  BitReader r(code, code_bytes, 64);
  std::uint64_t pos = 64 + fields;
  for (unsigned s = 0; s + 1 < l.streams; ++s) {
    // Sizes wider than 32 bits are read in two parts, high bits first: 40 as 8 and then 32.
    std::uint64_t const size = h.size_bits > 32
                                 ? (r.read(h.size_bits - 32) << 32) | r.read(32)
                                 : r.read(h.size_bits);
    // pos never exceeds bit_count, so the subtraction cannot wrap, whereas pos + size is only
    // formed once it is known to fit.
    if (size > bit_count - pos) throwCorrupt(who, "a stream runs past the end of the code");
    l.start[s] = pos;
    pos += size;
    l.end[s] = pos;
  }
  l.start[l.streams - 1] = pos;
  l.end[l.streams - 1] = bit_count;
  return l;
}

void writeBitsAt(unsigned char* base, std::uint64_t pos, std::uint64_t v, unsigned len)
{
  // Bits go in from the highest of the len down, filling each byte from its top. Writing 101 at
  // position 6 sets 0x02 and clears 0x01 in byte 0, then sets 0x80 in byte 1.
  for (unsigned i = 0; i < len; ++i, ++pos) {
    unsigned char const bit = static_cast<unsigned char>(0x80u >> (pos & 7));
    if ((v >> (len - 1 - i)) & 1)
      base[pos >> 3] |= bit;
    else
      base[pos >> 3] &= static_cast<unsigned char>(~bit);
  }
}

}  // namespace kt30::detail
