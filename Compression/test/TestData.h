// Sample sets shared by the coder tests.
#ifndef COMPRESSION_TEST_TESTDATA_H
#define COMPRESSION_TEST_TESTDATA_H

#include "Compression/Properties.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace kt30::test {

typedef std::vector<adc_type> Samples;

// Digitizer-like samples: a baseline with Gaussian noise and now and then a
// negative pulse, clipped to `bits` bits.
inline Samples noisyWaveform(std::size_t n, unsigned bits, double sigma, unsigned seed = 1)
{
  std::mt19937 gen(seed);
  std::normal_distribution<double> noise(0.0, sigma);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  double const top = std::ldexp(1.0, static_cast<int>(bits)) - 1;
  double const baseline = top * 0.8;
  Samples s(n);
  double pulse = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (uniform(gen) < 0.002) pulse = top * 0.5 * uniform(gen);
    pulse *= 0.9;
    double v = std::round(baseline - pulse + noise(gen));
    s[i] = static_cast<adc_type>(std::fmin(std::fmax(v, 0.0), top));
  }
  return s;
}

inline Samples uniformRandom(std::size_t n, unsigned seed = 7)
{
  std::mt19937 gen(seed);
  std::uniform_int_distribution<unsigned> d(0, 0xFFFF);
  Samples s(n);
  for (auto& v : s) v = static_cast<adc_type>(d(gen));
  return s;
}

// The code words a caller gives a coder for n samples: twice the payload
// words of a digitizer fragment holding them (four header words, two
// samples per 32-bit word).
inline std::size_t callerWords(std::size_t n) { return 2 * ((n / 2 + 4 + 1) / 2); }

}  // namespace kt30::test

#endif
