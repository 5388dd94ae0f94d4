// Decoding the streams of a coded frame with lookup tables.
#ifndef COMPRESSION_SRC_STREAMDECODE_H
#define COMPRESSION_SRC_STREAMDECODE_H

#include "CodeBook.h"
#include "Frame.h"

namespace kt30::detail {

// Decodes the symbols of every stream of layout l into [out, out + n),
// stream s with books[s]: four streams interleaved while they have room,
// then each one's rest one symbol at a time. Each stream must end exactly at
// its last bit; otherwise, or on a bit pattern that is no code, throws
// cet::exception `who`. Reads nothing past code_bytes, writes nothing
// outside the output.
void decodeStreams(char const* who, DecodeBook const* const* books, unsigned char const* code,
                   std::size_t code_bytes, StreamLayout const& l, adc_type* out, std::size_t n);

// Turns decoded differences (in zig-zag form if asked) into samples in place
// and returns the check of the samples (as checksum() with this seed).
std::uint32_t restoreSamples(adc_type* x, std::size_t n, bool zigzag, std::uint64_t seed);

}  // namespace kt30::detail

#endif
