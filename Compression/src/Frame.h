// The frame shared by every code of the package: one header word, then either
// the samples stored at a fixed width, or up to four streams of symbol codes
// for consecutive segments of the samples. See CODE_LAYOUT.md.
#ifndef COMPRESSION_SRC_FRAME_H
#define COMPRESSION_SRC_FRAME_H

#include "BitIO.h"
#include "Check.h"
#include "Compression/Properties.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace kt30::detail {

// The code family, in the header's low byte.
enum Family : std::uint8_t {
  kFamilyTable = 0xA1,
  kFamilyPod = 0xA2,
  kFamilySubexp0 = 0xA3,
  kFamilySubexp1 = 0xA4,
};

enum Mode : unsigned { kModeCoded = 0, kModeStored = 1 };

constexpr unsigned kMaxLog2Streams = 2;    // at most four streams
constexpr unsigned kMaxStreams = 1u << kMaxLog2Streams;
constexpr unsigned kMaxSizeFieldBits = 40;  // stream sizes in bits
// Below this many samples one stream is used; above, four.
constexpr std::size_t kMultiStreamMin = 256;

struct FrameHeader {
  std::uint8_t family = 0;
  unsigned mode = kModeCoded;
  bool diffs = false;
  unsigned stored_width = 0;  // stored mode: bits per sample, 0 to 16
  unsigned log2_streams = 0;  // coded mode
  unsigned size_bits = 0;     // coded mode: bits of each stream-size field
  std::uint8_t fingerprint = 0;
  std::uint32_t checksum = 0;
};

std::uint64_t packHeader(FrameHeader const& h);
void writeHeader(FrameHeader const& h, unsigned char* out);
void checkCapacity(char const* who, std::uint64_t bits, std::size_t n, std::size_t out_bytes);
FrameHeader unpackHeader(std::uint64_t word);


// A 32-bit check of the samples, seeded with what identifies the code; also
// gives the width at which every sample can be stored, when asked.
std::uint32_t checksum(adc_type const* x, std::size_t n, std::uint64_t seed,
                       unsigned* width = nullptr);

// The words that hold `bits` bits.
inline std::size_t wordsFor(std::uint64_t bits)
{
  return static_cast<std::size_t>(bits / 64 + (bits % 64 != 0));
}

// Segment i of n samples split into s segments starts at segmentBegin(n, s, i).
inline std::size_t segmentBegin(std::size_t n, unsigned s, unsigned i)
{
  return static_cast<std::size_t>((static_cast<unsigned __int128>(n) * i) / s);
}

// Writes the stored form (header word included) into out; returns its bits.
std::uint64_t writeStored(FrameHeader h, adc_type const* x, std::size_t n, unsigned width,
                          unsigned char* out, std::size_t out_bytes);
// Reads the stored form after the header into [out, out + n).
void readStored(FrameHeader const& h, std::uint64_t bit_count, unsigned char const* code,
                std::size_t code_bytes, adc_type* out, std::size_t n, char const* who);

[[noreturn]] void throwCorrupt(char const* who, std::string const& what);

// The checks every decoder makes before it reads a code: enough words for
// the bits, a whole header. Returns the header.
FrameHeader openFrame(char const* who, std::uint64_t bit_count, reg_type const* first_word,
                      std::size_t words, adc_type const* out_begin, adc_type const* out_end);

// The most samples that a frame of bit_count bits can hold: its bits after
// the header at `shortest` bits a sample, or at the stored width when the
// frame is a stored one of the decoder's own family (own_family); nullopt
// for such a stored frame of width 0, which spends no bits on a sample.
// Reads the header word only, and only when the words hold it; never throws,
// so a caller can bound what it allocates before the decoder looks closer.
std::optional<std::uint64_t> frameCapacity(std::uint64_t bit_count, reg_type const* first_word,
                                           std::size_t words, unsigned shortest,
                                           bool (*own_family)(std::uint8_t));

// The layout of the streams of a coded frame.
struct StreamLayout {
  unsigned streams = 1;
  std::uint64_t start[kMaxStreams] = {};  // first bit of each stream
  std::uint64_t end[kMaxStreams] = {};    // bit after each stream
};

// Reads and checks the stream sizes of a coded frame.
StreamLayout readLayout(char const* who, FrameHeader const& h, std::uint64_t bit_count,
                        unsigned char const* code, std::size_t code_bytes);

// Writes the len low bits of v (len <= 64) at bit position pos of the
// stream, leaving every other bit as it was.
void writeBitsAt(unsigned char* base, std::uint64_t pos, std::uint64_t v, unsigned len);

// A difference from its zig-zag form (0, 1, 2, 3 for 0, -1, 1, -2).
inline adc_type fromZigzag(adc_type u) { return static_cast<adc_type>((u >> 1) ^ (0u - (u & 1u))); }

// The number of streams the encoders use for n samples.
inline unsigned streamsFor(std::size_t n) { return n >= kMultiStreamMin ? 4 : 1; }
inline unsigned log2Of(unsigned streams) { return streams >= 4 ? 2 : streams >= 2 ? 1 : 0; }

}  // namespace kt30::detail

#endif
