// Runs one codec over a data set: checks it is lossless, then times it.
#pragma once

#include "Codec.h"
#include "DataSet.h"
#include "Timing.h"

#include <string>

namespace quarlen::bench {

struct CodecResult {
  std::string codec;
  double bits_per_sample = 0;  // bits the codec stores per coded sample
  double encode_mb_per_s = 0;  // raw payload (2 bytes a sample), 10^6 bytes per second
  double decode_mb_per_s = 0;
  bool lossless = false;
  std::string error;           // why it failed, when it threw
};

// The records are coded one by one, as the compressors code fragments.
// Losslessness is checked before timing and again on the code of the last
// timed pass, each time decoding into buffers filled with a pattern, so a
// decoder that leaves samples unwritten is caught. Exceptions are caught and
// reported.
CodecResult measureCodec(Codec& codec, DataSet const& set, TimingPolicy const& policy);

}  // namespace quarlen::bench
