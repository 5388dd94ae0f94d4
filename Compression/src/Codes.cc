/*
 * Codes n below 16 in n + 1 bits, larger ones as 16 ones and 16 raw bits.
 */
#include "Compression/Codes.h"

namespace kt30 {

Code pod(std::uint64_t n)
{
  if (n < 16) return Code(static_cast<std::uint32_t>(unary_code(static_cast<std::int64_t>(n))),
                          static_cast<std::uint32_t>(n + 1));
  return Code(0xFFFF0000u | static_cast<std::uint32_t>(n & 0xFFFF), 32);
}

}  // namespace kt30
