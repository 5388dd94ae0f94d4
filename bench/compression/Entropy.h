// Zeroth-order entropy: the bound no symbol-by-symbol code can beat.
#pragma once

#include "DataSet.h"

#include <cstdint>
#include <vector>

namespace quarlen::bench {

using Histogram = std::vector<std::uint64_t>;  // 65536 bins, one per 16-bit symbol

Histogram sampleHistogram(std::vector<Record> const& records);
// Differences of successive samples modulo 2^16, each record on its own;
// a record's first sample counts as its difference from 0.
Histogram differenceHistogram(std::vector<Record> const& records);

// Bits per symbol of the empirical distribution; 0 for an empty histogram.
double entropyBits(Histogram const& histogram);

}  // namespace quarlen::bench
