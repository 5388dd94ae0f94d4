/*
 * Counts 16-bit symbols, either samples or their successive differences, and turns such counts
 * into bits per symbol.
 */
#include "Entropy.h"

#include <cmath>

namespace quarlen::bench {

Histogram sampleHistogram(std::vector<Record> const& records) {
  Histogram h(65536, 0);
  for (Record const& r : records)
    for (std::uint16_t s : r) ++h[s];
  return h;
}

Histogram differenceHistogram(std::vector<Record> const& records) {
  Histogram h(65536, 0);
  for (Record const& r : records) {
    std::uint16_t previous = 0;
    for (std::uint16_t s : r) {
      // The cast wraps negative steps into range: going from 5 to 3 counts in bin 65534.
      ++h[static_cast<std::uint16_t>(s - previous)];
      previous = s;
    }
  }
  return h;
}

double entropyBits(Histogram const& histogram) {
  double total = 0;
  for (std::uint64_t n : histogram) total += static_cast<double>(n);
  if (total == 0) return 0;
  double bits = 0;
  // Empty bins are skipped because log2(0) is infinite and its product with 0 would make the sum
  // NaN.
  for (std::uint64_t n : histogram)
    if (n != 0) {
      double const p = static_cast<double>(n) / total;
      bits -= p * std::log2(p);
    }
  return bits;
}

}  // namespace quarlen::bench
