// Decoding the streams of a coded frame with lookup tables.
#ifndef COMPRESSION_SRC_STREAMDECODE_H
#define COMPRESSION_SRC_STREAMDECODE_H

#include "CodeBook.h"
#include "Frame.h"

namespace kt30::detail {

// Decodes the symbols of every stream of layout l into [out, out + n),
// stream s with books[s]: four streams interleaved while they have room,
// then the ones left three or two at a time, then each one's rest alone and
// its last symbols one at a time. Each stream must end exactly at
// its last bit; otherwise, or on a bit pattern that is no code, throws
// cet::exception `who`. Reads nothing past code_bytes, writes nothing
// outside the output.
void decodeStreams(char const* who, DecodeBook const* const* books, unsigned char const* code,
                   std::size_t code_bytes, StreamLayout const& l, adc_type* out, std::size_t n);

// The builds of the four-stream decode loop and of the running sum that
// rebuilds samples from differences: the best ones this machine runs (BMI2
// and AVX2 where it has them), or the ones for any x86-64. Both give the
// same samples; decodeStreams and restoreSamples take the best unless a
// ScopedDecodeLoop on the calling thread asks for the others, so that a
// machine with BMI2 and AVX2 can still prove the builds every other machine
// runs. (A build made for BMI2 machines has only the one decode loop.)
enum class DecodeLoop { Best, AnyX86_64 };

class ScopedDecodeLoop {
public:
  explicit ScopedDecodeLoop(DecodeLoop loop);
  ~ScopedDecodeLoop();
  ScopedDecodeLoop(ScopedDecodeLoop const&) = delete;
  ScopedDecodeLoop& operator=(ScopedDecodeLoop const&) = delete;

private:
  DecodeLoop previous_;
};

// Turns decoded differences into samples in place
// and returns the check of the samples (as checksum() with this seed).
std::uint32_t restoreSamples(adc_type* x, std::size_t n, std::uint64_t seed);

}  // namespace kt30::detail

#endif
