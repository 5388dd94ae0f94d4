// Splitting a fuzzer's bytes into the arguments of a decoder call.
#ifndef COMPRESSION_FUZZ_FUZZINPUT_H
#define COMPRESSION_FUZZ_FUZZINPUT_H

#include "Compression/Properties.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kt30::fuzz {

// Layout of an input: byte 0 selects (low bit: round trip instead of decode;
// the other bits pick options), bytes 1-2 the number of samples (decode) ,
// bytes 3-4 the bits to drop from the end of the code words; the rest are the
// code words (decode) or the samples (round trip).
struct Input {
  unsigned options = 0;
  bool round_trip = false;
  std::size_t samples = 0;
  unsigned cut = 0;
  std::vector<reg_type> words;
  std::vector<adc_type> values;
};

inline Input split(std::uint8_t const* data, std::size_t size)
{
  Input in;
  if (size < 5) return in;
  in.round_trip = data[0] & 1;
  in.options = data[0] >> 1;
  in.samples = data[1] | std::size_t{data[2]} << 8;
  in.cut = data[3] | unsigned{data[4]} << 8;
  data += 5;
  size -= 5;
  in.words.resize(size / 8);
  if (!in.words.empty()) std::memcpy(in.words.data(), data, in.words.size() * 8);
  in.values.resize(size / 2);
  if (!in.values.empty()) std::memcpy(in.values.data(), data, in.values.size() * 2);
  return in;
}

// The bit count a decoder is given: all the words' bits less the cut (and
// now and then more than the words hold, which must be refused).
inline reg_type bitCount(Input const& in)
{
  reg_type const all = 64 * static_cast<reg_type>(in.words.size());
  if (in.cut == 0xFFFF) return all + 1;
  return in.cut > all ? 0 : all - in.cut;
}

// The input that asks to decode `words` as the code of `samples` samples.
inline std::vector<std::uint8_t> decodeInput(unsigned options, std::size_t samples,
                                             std::vector<reg_type> const& words)
{
  std::vector<std::uint8_t> bytes = {static_cast<std::uint8_t>(options << 1),
                                     static_cast<std::uint8_t>(samples),
                                     static_cast<std::uint8_t>(samples >> 8), 0, 0};
  bytes.resize(5 + 8 * words.size());
  if (!words.empty()) std::memcpy(bytes.data() + 5, words.data(), 8 * words.size());
  return bytes;
}

// The input that asks for a round trip of the samples.
inline std::vector<std::uint8_t> roundTripInput(unsigned options, std::vector<adc_type> const& x)
{
  std::vector<std::uint8_t> bytes = {static_cast<std::uint8_t>(options << 1 | 1), 0, 0, 0, 0};
  bytes.resize(5 + 2 * x.size());
  if (!x.empty()) std::memcpy(bytes.data() + 5, x.data(), 2 * x.size());
  return bytes;
}

// Digitizer-like samples for seeds: a baseline, a little noise, one pulse.
inline std::vector<adc_type> seedSamples(std::size_t n, unsigned seed)
{
  std::vector<adc_type> x(n);
  std::uint32_t r = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < n; ++i) {
    r = r * 1664525u + 1013904223u;
    int noise = static_cast<int>((r >> 24) % 7) - 3;
    int pulse = (i > n / 2 && i < n / 2 + 10) ? -300 : 0;
    x[i] = static_cast<adc_type>(2000 + noise + pulse);
  }
  return x;
}

// When QUARLEN_FUZZ_SEEDS names a directory, a harness writes its seed
// inputs there (from LLVMFuzzerInitialize) and exits.
void writeSeeds(char const* dir);

}  // namespace kt30::fuzz

#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  if (char const* dir = std::getenv("QUARLEN_FUZZ_SEEDS")) {
    kt30::fuzz::writeSeeds(dir);
    std::exit(0);
  }
  return 0;
}

namespace kt30::fuzz {
inline void writeSeed(char const* dir, std::string const& name, std::vector<std::uint8_t> const& bytes)
{
  std::string const path = std::string(dir) + "/" + name;
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}
}  // namespace kt30::fuzz

#endif
