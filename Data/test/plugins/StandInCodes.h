#ifndef QUARLEN_DATA_TEST_PLUGINS_STANDINCODES_H
#define QUARLEN_DATA_TEST_PLUGINS_STANDINCODES_H

// Stand-in "code words" for persistence tests: a deterministic function of
// a raw fragment, so that a later job can tell whether a stored product came
// back exactly as it was put.

#include "Data/CompressedV172x.h"
#include "artdaq-core/Data/Fragment.hh"

#include <algorithm>
#include <cstddef>

namespace kt30::test {

inline CompressedV172x::DataVec standInCodes(artdaq::Fragment const& f)
{
  std::size_t const n = std::min<std::size_t>(f.dataSize(), 5);
  CompressedV172x::DataVec codes(f.dataEnd() - n, f.dataEnd());
  std::reverse(codes.begin(), codes.end());
  return codes;
}

inline CompressedV172x::reg_type standInBitCount(std::size_t index, CompressedV172x::DataVec const& codes)
{
  return codes.empty() ? 0 : 64 * codes.size() - index % 64;
}

constexpr std::size_t stand_in_bits = 12;
constexpr auto stand_in_algo = CompressedV172x::AlgoSubexp1;
constexpr int stand_in_bias = -7;

}  // namespace kt30::test

#endif
