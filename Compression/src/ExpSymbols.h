// The symbols and codes of the exponential families.
#ifndef COMPRESSION_SRC_EXPSYMBOLS_H
#define COMPRESSION_SRC_EXPSYMBOLS_H

#include "CodeBook.h"
#include "Compression/Codes.h"
#include "Compression/ExpEncode.h"
#include "Compression/Properties.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kt30::detail {

// subexp<k> of a 16-bit symbol, as bits << 8 | length; the same code as
// subexp<k> of Codes.h, whose logarithm is exact below 2^48.
template <unsigned k>
inline std::uint64_t subexpCode(std::uint32_t n)
{
  if (n < (1u << k)) return std::uint64_t{n} << 8 | (k + 1);
  unsigned const b = 31 - static_cast<unsigned>(__builtin_clz(n));
  unsigned const u = b - k + 1;
  std::uint64_t const value = unary_code(u) << b | (n & ((1u << b) - 1));
  return value << 8 | (u + 1 + b);
}

// pod: each stream begins with its 4-bit Rice parameter p; a symbol u is
// sent as the unary code of u >> p and the p low bits of u, or, when u >> p
// is kPodEscapeRun or more, as kPodEscapeRun one bits and the 16 bits of u.
constexpr unsigned kPodParameterBits = 4;
constexpr unsigned kPodParameters = 16;
constexpr unsigned kPodEscapeRun = 16;

// The pod code of u at parameter p, as bits << 8 | length.
inline std::uint64_t podCode(std::uint32_t u, unsigned p)
{
  std::uint32_t const q = u >> p;
  if (q >= kPodEscapeRun) return (std::uint64_t{0xFFFF0000u | u}) << 8 | 32;
  std::uint64_t const value = unary_code(q) << p | (u & ((1u << p) - 1));
  return value << 8 | (q + 1 + p);
}

// The encoding tables: bits << 8 | length of each symbol.
std::uint64_t const* subexpCodes(unsigned k);
std::uint64_t const* podCodes(unsigned p);
// pod symbols below this are sent without an escape.
inline std::uint32_t podCoded(unsigned p)
{
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{kPodEscapeRun} << p, 0x10000));
}

// The decoding tables of the families, made on first use and kept.
DecodeBook const& subexpBook(unsigned k);
DecodeBook const& podBook(unsigned p);

// The header's family byte, and its seed of the check.
std::uint8_t familyTag(ExpFamily f);
std::uint64_t expSeed(std::uint8_t family);

}  // namespace kt30::detail

#endif
