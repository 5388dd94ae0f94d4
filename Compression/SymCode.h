// One entry of a code table.
#ifndef COMPRESSION_SYMCODE_H
#define COMPRESSION_SYMCODE_H

#include <cstdint>

// `code` holds the code bits right-aligned in its low `length` bits; the
// highest of them is the first bit sent. `symbol` is a 16-bit value, or
// kt30::kEscapeSymbol for the escape that introduces a symbol sent in full.
struct SymCode {
  std::uint64_t symbol = 0;
  std::uint64_t code = 0;
  std::uint64_t length = 0;
};

inline bool operator==(SymCode const& a, SymCode const& b)
{
  return a.symbol == b.symbol && a.code == b.code && a.length == b.length;
}
inline bool operator!=(SymCode const& a, SymCode const& b) { return !(a == b); }

#endif
