// The symbols and codes of the exponential families.
#ifndef COMPRESSION_SRC_EXPSYMBOLS_H
#define COMPRESSION_SRC_EXPSYMBOLS_H

#include "Compression/Codes.h"
#include "Compression/Properties.h"

#include <cstdint>

namespace kt30::detail {

// Zig-zag form of a 16-bit difference: 0, -1, 1, -2, ... become 0, 1, 2, 3, ...
inline adc_type zigzag(adc_type d)
{
  return static_cast<adc_type>((d << 1) ^ ((d & 0x8000) ? 0xFFFF : 0));
}
inline adc_type unzigzag(adc_type u) { return static_cast<adc_type>((u >> 1) ^ (0u - (u & 1u))); }

// The symbol of sample i.
inline adc_type expSymbolAt(adc_type const* x, std::size_t i)
{
  return zigzag(static_cast<adc_type>(x[i] - (i == 0 ? 0 : x[i - 1])));
}

// subexp<k> of a 16-bit symbol, as bits << 6 | length; the same code as
// subexp<k> of Codes.h, whose logarithm is exact below 2^48.
template <unsigned k>
inline std::uint64_t subexpCode(std::uint32_t n)
{
  if (n < (1u << k)) return std::uint64_t{n} << 6 | (k + 1);
  unsigned const b = 31 - static_cast<unsigned>(__builtin_clz(n));
  unsigned const u = b - k + 1;
  std::uint64_t const value = unary_code(u) << b | (n & ((1u << b) - 1));
  return value << 6 | (u + 1 + b);
}

// pod: blocks of kPodBlock symbols, each with a 4-bit header: the Rice
// parameter (0 to kPodMaxParameter), or kPodZeroBlock for a block of zeros.
constexpr unsigned kPodBlock = 64;
constexpr unsigned kPodHeaderBits = 4;
constexpr unsigned kPodMaxParameter = 14;
constexpr unsigned kPodZeroBlock = 15;
constexpr unsigned kPodEscapeRun = 16;  // this many one bits introduce 16 bits of symbol

// The pod code of u at parameter p, as bits << 6 | length.
inline std::uint64_t podCode(std::uint32_t u, unsigned p)
{
  std::uint32_t const q = u >> p;
  if (q >= kPodEscapeRun) return (std::uint64_t{0xFFFF0000u | u}) << 6 | 32;
  std::uint64_t const value = unary_code(q) << p | (u & ((1u << p) - 1));
  return value << 6 | (q + 1 + p);
}

inline std::uint64_t podLength(std::uint32_t u, unsigned p)
{
  std::uint32_t const q = u >> p;
  return q >= kPodEscapeRun ? 32 : q + 1 + p;
}

}  // namespace kt30::detail

#endif
