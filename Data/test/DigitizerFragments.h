#ifndef QUARLEN_DATA_TEST_DIGITIZERFRAGMENTS_H
#define QUARLEN_DATA_TEST_DIGITIZERFRAGMENTS_H

// Builders of hand-made fragments for the data library's tests.

#include "Data/V172xFragment.h"
#include "artdaq-core/Data/Fragment.hh"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kt30::test {

using HeaderWords = std::array<std::uint32_t, 4>;

// The 32-bit word `index` of a fragment's payload.
inline std::uint32_t payloadWord32(artdaq::Fragment const& f, std::size_t index)
{
  std::uint32_t w;
  std::memcpy(&w, reinterpret_cast<unsigned char const*>(f.dataBegin()) + 4 * index, sizeof w);
  return w;
}

inline void setPayloadWords32(artdaq::Fragment& f, std::size_t first, std::vector<std::uint32_t> const& words)
{
  std::memcpy(reinterpret_cast<unsigned char*>(f.dataBegin()) + 4 * first, words.data(), 4 * words.size());
}

// A fragment of `payload_words` 64-bit words holding `header` and then the
// 16-bit values `samples`.
inline artdaq::Fragment digitizerFragment(HeaderWords const& header,
                                          std::size_t payload_words,
                                          std::vector<std::uint16_t> const& samples = {})
{
  artdaq::Fragment f(payload_words, 7, 3, 1, 99);
  unsigned char* p = reinterpret_cast<unsigned char*>(f.dataBegin());
  std::memcpy(p, header.data(), std::min(sizeof header, f.dataSizeBytes()));
  if (!samples.empty()) {
    std::memcpy(p + sizeof header, samples.data(), samples.size() * sizeof samples[0]);
  }
  return f;
}

// A metadata record whose every byte is distinct and non-zero.
inline V172xFragment::metadata patternedMetadata(unsigned char first = 0x41)
{
  V172xFragment::metadata md;
  auto* bytes = reinterpret_cast<unsigned char*>(&md);
  for (std::size_t i = 0; i != sizeof md; ++i) {
    bytes[i] = static_cast<unsigned char>(first + i);
  }
  return md;
}

inline bool sameBytes(void const* a, void const* b, std::size_t n) { return std::memcmp(a, b, n) == 0; }

}  // namespace kt30::test

#endif
