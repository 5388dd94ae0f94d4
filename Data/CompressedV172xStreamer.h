#ifndef QUARLEN_DATA_COMPRESSEDV172XSTREAMER_H
#define QUARLEN_DATA_COMPRESSEDV172XSTREAMER_H

// The stored form of kt30::CompressedV172x in event files. The library
// registers these two functions for the type when it is loaded.
//
// Layout (little-endian, as the stream writes it):
//   u32 format version (1)
//   u64 n, then n headers of 4 x u32
//   u64 n, then n metadata records of 8 x u32
//   u64 n, then n metadata-present flags of one byte, 0 or 1
//   u64 n, then n code vectors, each u64 m followed by m x u64
//   u64 n, then n bit counts of u64
//   i32 bias, u64 symbol width, u32 code family
// and nothing after it. Each list carries its own length, so any product,
// whatever its lists hold, reads back equal to the one written.

#include "Data/CompressedV172x.h"
#include "canvas/Persistency/Common/Streamer.h"

namespace kt30 {

void writeCompressedV172x(CompressedV172x const& product, art::StreamWriter& out);

// Throws art::Exception(art::errors::InvalidFile) for a record that is
// truncated, has trailing bytes, an unknown version, a length that does not
// fit in what is left of the record, or a flag other than 0 and 1.
CompressedV172x readCompressedV172x(art::StreamReader& in);

}  // namespace kt30

#endif
