// General-purpose compressors, for comparison with the package's own codes.
#pragma once

#include "Codec.h"

#include <memory>
#include <vector>

namespace quarlen::bench {

// zstd -1, -3 and -19, lz4, zlib -6 and xz -6, each coding one record as one
// independent buffer with the library's one-shot interface and no checksum.
std::vector<std::unique_ptr<Codec>> makeByteCodecs();

// A copy of the record's bytes each way (memcpy): what no codec can beat.
std::unique_ptr<Codec> makeMemcpyCodec();

// FLAC -8 on the samples as one mono channel of `sample_bits` bits
// (4 to 16); samples wider than that make encode throw. libFLAC always
// computes the stream's MD5 signature; the decoder does not check it.
std::unique_ptr<Codec> makeFlacCodec(unsigned sample_bits);

}  // namespace quarlen::bench
