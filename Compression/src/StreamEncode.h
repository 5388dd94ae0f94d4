// Encoding a frame: the symbols of the samples, and the streams of their
// codes written straight after one another.
#ifndef COMPRESSION_SRC_STREAMENCODE_H
#define COMPRESSION_SRC_STREAMENCODE_H

#include "BitIO.h"
#include "Compression/Properties.h"
#include "Frame.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kt30::detail {

// What the frame needs to know of the samples: their check and the width
// that stores them.
struct SampleFacts {
  std::uint32_t checksum;
  unsigned width;
};

inline SampleFacts examine(adc_type const* x, std::size_t n, std::uint64_t seed)
{
  SampleFacts f;
  f.checksum = checksum(x, n, seed, &f.width);
  return f;
}

// The 16-bit differences of the samples (the first from 0), in zig-zag
// form (0, -1, 1, -2 as 0, 1, 2, 3) if asked, in a buffer of this thread;
// the same pass examines the samples.
adc_type const* differences(adc_type const* x, std::size_t n, bool zigzag, std::uint64_t seed,
                            SampleFacts* facts);

// The same in zig-zag form, and in the same pass the sum of the differences,
// each counted as at most cap (at most 16383).
adc_type const* zigzagDifferencesSum(adc_type const* x, std::size_t n, std::uint64_t seed,
                                     SampleFacts* facts, std::uint16_t cap, std::uint64_t* sum);

#if defined(__SSE2__)
// The sum of the four 32-bit lanes of v, which the vector loops fold their
// partial sums into before the lanes could overflow.
inline std::uint64_t sumOfLanes(__m128i v)
{
  alignas(16) std::uint32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), v);
  return std::uint64_t{lanes[0]} + lanes[1] + lanes[2] + lanes[3];
}
#endif

constexpr std::size_t kWriteSlack = 64;

// A bit writer for a buffer known to have room for everything written and
// kWriteSlack bytes more: every put stores eight bytes, without a check.
// The bits before start_bit in its byte are written as zeros (the buffer is
// never read, so it may be memory nobody has written yet); whoever owns those
// bits sets them afterwards.
class FastWriter {
public:
  FastWriter(unsigned char* base, std::uint64_t start_bit)
    : base_(base), p_(base + (start_bit >> 3)), pending_(start_bit & 7), acc_(0)
  {
  }

  // Appends the len low bits of v, 1 <= len <= 56.
  void put(std::uint64_t v, unsigned len)
  {
    acc_ = (acc_ << len) | v;
    pending_ += len;
    storeBE64(p_, acc_ << (64 - pending_));
    p_ += pending_ >> 3;
    pending_ &= 7;
  }

  unsigned char const* byte() const { return p_; }
  std::uint64_t bitPosition() const { return static_cast<std::uint64_t>(p_ - base_) * 8 + pending_; }

private:
  unsigned char* base_;
  unsigned char* p_;
  unsigned pending_;  // bits of the byte at p_ already written
  std::uint64_t acc_;
};

// Writes the codes of symbols [0, count) (codes(symbol) gives bits << 8 |
// length, at most 49 bits), four at a time in one put when they fit. Gives
// up, returning false, once the writer has passed `guard`.
template <class Codes>
__attribute__((always_inline)) inline bool writeCodes(FastWriter& writer, Codes const& code_source, adc_type const* sym, std::size_t count,
                unsigned char const* guard)
{
  // Local copies, which the byte stores cannot alias: kept in registers.
  Codes const codes = code_source;
  FastWriter w = writer;
  struct WriteBack {
    FastWriter& to;
    FastWriter& from;
    ~WriteBack() { to = from; }
  } write_back{writer, w};
  // Four codes in one put when they fit (nearly always: the hint keeps that
  // path straight, the split out of its way); in pairs, so that few values
  // are live at once and the writer's state keeps its registers. The low
  // bytes of the entries add up to the lengths' sum (at most 4 x 49, no
  // carry into the bits), and a shift takes its count modulo 64, so no
  // length is masked on its own: in the joined put every partial sum is at
  // most 56.
  auto const four = [&](adc_type const* q) {
    std::uint64_t const c0 = codes(q[0]), c1 = codes(q[1]);
    std::uint64_t const v01 = (c0 >> 8) << (c1 & 63) | c1 >> 8;
    std::uint64_t const c2 = codes(q[2]), c3 = codes(q[3]);
    std::uint64_t const v23 = (c2 >> 8) << (c3 & 63) | c3 >> 8;
    std::uint64_t const s23 = c2 + c3;
    unsigned const all = static_cast<unsigned>((c0 + c1 + s23) & 0xFF);
    if (__builtin_expect(all <= 56, 1)) {
      w.put(v01 << (s23 & 63) | v23, all);
    } else {
      for (int k = 0; k < 4; ++k) {
        std::uint64_t const c = codes(q[k]);
        w.put(c >> 8, c & 255);
      }
    }
  };
  adc_type const* s = sym;
  adc_type const* const end = sym + count;
  // The guard once every eight codes: from a byte at or before it, eight
  // codes of at most 49 bits and the eight bytes of the last store stay
  // within kWriteSlack bytes past it.
  static_assert(7 + 8 * 49 <= (kWriteSlack - 8) * 8, "the slack holds eight codes");
  for (adc_type const* const end8 = sym + (count & ~std::size_t{7}); s != end8; s += 8) {
    if (w.byte() > guard) return false;
    four(s);
    four(s + 4);
  }
  if (count & 4) {
    if (w.byte() > guard) return false;
    four(s);
    s += 4;
  }
  for (; s != end; ++s) {
    std::uint64_t const c = codes(*s);
    w.put(c >> 8, c & 255);
  }
  return w.byte() <= guard;
}

// Thread-local scratch memory of at least `bytes` bytes.
unsigned char* scratchBytes(std::size_t bytes);

// Writes a frame of the n samples x (with their facts): coded, if that is
// shorter than storing the samples and fits in out_bytes, else stored. Stream
// s is written by write(writer, s, first symbol, count, guard) (see
// writeCodes), which returns false to give up. Throws cet::exception `who`
// when even the stored form does not fit. Returns the bits.
template <class WriteStream>
__attribute__((always_inline)) inline std::uint64_t encodeFrame(char const* who, FrameHeader h, SampleFacts const& facts,
                          adc_type const* x, std::size_t n, unsigned char* out,
                          std::size_t out_bytes, WriteStream&& write)
{
  unsigned const width = facts.width;
  h.checksum = facts.checksum;
  std::uint64_t const stored = 64 + static_cast<std::uint64_t>(width) * n;
  unsigned const streams = streamsFor(n);
  // No stream of a code shorter than the stored form is as long as it.
  unsigned const size_bits = streams > 1 ? bitWidth(stored) : 0;
  std::uint64_t const start = 64 + static_cast<std::uint64_t>(streams - 1) * size_bits;
  std::uint64_t const limit = std::min(stored - 1, static_cast<std::uint64_t>(out_bytes) * 8);
  std::size_t attempt_bytes = 0;  // bytes of `out` a coded attempt may have written
  if (start < limit) {
    std::size_t const need = static_cast<std::size_t>(limit / 8) + kWriteSlack;
    unsigned char* const buf = out_bytes >= need ? out : scratchBytes(need);
    if (buf == out) attempt_bytes = need;
    unsigned char const* const guard = buf + limit / 8;
    std::uint64_t ends[kMaxStreams];
    std::uint64_t pos = start;
    bool fits = true;
    // One writer for all streams: it carries the bits of a stream's last
    // partial byte on to the next stream.
    FastWriter w(buf, start);
    for (unsigned s = 0; s < streams && fits; ++s) {
      std::size_t const b = segmentBegin(n, streams, s), e = segmentBegin(n, streams, s + 1);
      fits = write(w, s, b, e - b, guard);
      pos = ends[s] = w.bitPosition();
    }
    if (fits && pos <= limit) {
      std::size_t const bytes = wordsFor(pos) * 8;
      std::size_t const used = static_cast<std::size_t>((pos + 7) / 8);
      std::memset(buf + used, 0, bytes - used);
      if ((pos & 7) != 0) buf[pos / 8] &= static_cast<unsigned char>(0xFF00u >> (pos & 7));
      if (buf != out) std::memcpy(out + 8, buf + 8, bytes - 8);
      h.mode = kModeCoded;
      h.log2_streams = log2Of(streams);
      h.size_bits = size_bits;
      writeHeader(h, out);
      std::uint64_t previous = start;
      for (unsigned s = 0; s + 1 < streams; ++s) {
        writeBitsAt(out, 64 + std::uint64_t{s} * size_bits, ends[s] - previous, size_bits);
        previous = ends[s];
      }
      return pos;
    }
  }
  checkCapacity(who, stored, n, out_bytes);
  std::uint64_t const bits = writeStored(h, x, n, width, out, out_bytes);
  // Clear what the abandoned attempt left past the stored form, so that the
  // words after a code never depend on it.
  std::size_t const end = wordsFor(bits) * 8;
  if (attempt_bytes > end) std::memset(out + end, 0, attempt_bytes - end);
  return bits;
}

}  // namespace kt30::detail

#endif
