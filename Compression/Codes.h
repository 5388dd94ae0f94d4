// Generated codes: the subexponential families and "pod", and the
// primitives they are built from.
#ifndef COMPRESSION_CODES_H
#define COMPRESSION_CODES_H

#include <cmath>
#include <cstdint>

namespace kt30 {

typedef std::uint64_t code_type;

// One generated code: the code bits right-aligned in value_ (the highest of
// the length_ bits is sent first) and the number of bits in length_.
struct Code {
  code_type value_ : 32;
  code_type length_ : 32;

  Code() : value_(0), length_(0) {}
  Code(std::uint32_t value, std::uint32_t length) : value_(value), length_(length) {}
};

// A code function: the code of one symbol.
typedef Code (*Func)(std::uint64_t);

// The unary code of u: u one bits followed by a zero, u + 1 bits in all,
// in the low bits of the result. Codes longer than 64 bits keep their low
// 64 bits; a negative u gives 0.
inline std::uint64_t unary_code(std::int64_t u)
{
  if (u <= 0) return 0;
  if (u >= 64) return ~std::uint64_t{1};
  return ((std::uint64_t{1} << u) - 1) << 1;
}

// A word with its b low bits set: 0 for b <= 0, every bit for b >= 64.
inline std::uint64_t b_mask(std::int64_t b)
{
  if (b <= 0) return 0;
  if (b >= 64) return ~std::uint64_t{0};
  return (std::uint64_t{1} << b) - 1;
}

// The subexponential code with parameter k of the symbol n: the unary code of
// u above the b low bits of n, where b = k and u = 0 for n < 2^k, and
// otherwise b = floor(log2 n) and u = b - k + 1.
template <std::uint64_t k>
Code subexp(std::uint64_t n)
{
  std::uint64_t b;
  std::uint64_t u;
  if (k >= 64 || n < (std::uint64_t{1} << k)) {
    b = k;
    u = 0;
  } else {
    b = static_cast<std::uint64_t>(std::floor(std::log2(static_cast<double>(n))));
    u = b - k + 1;
  }
  std::uint64_t const unary = unary_code(static_cast<std::int64_t>(u));
  std::uint64_t const left = b >= 64 ? 0 : unary << b;
  std::uint64_t const right = n & b_mask(static_cast<std::int64_t>(b));
  return Code(static_cast<std::uint32_t>(left | right), static_cast<std::uint32_t>(u + 1 + b));
}

// "pod": the code of n in a pod stream of Rice parameter 0 (a Rice code with
// an escape): n one bits and a zero for n < 16, otherwise sixteen one bits
// followed by the 16 bits of n (of its low 16 bits for n >= 2^16). A stream of
// parameter p sends the p low bits of n after the unary code of n >> p; see
// ExpEncode.h.
Code pod(std::uint64_t n);

}  // namespace kt30

#endif
