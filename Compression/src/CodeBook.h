// What the table coders make of a code table: the checked entries with an
// escape added when the table has none, and the tables the Encoder and the
// Decoder work from.
#ifndef COMPRESSION_SRC_CODEBOOK_H
#define COMPRESSION_SRC_CODEBOOK_H

#include "Compression/SymTable.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kt30::detail {

// The first fault of a table: the entry at fault, the earlier entry it
// clashes with (if any), and what is wrong.
struct TableFault {
  std::size_t entry;
  std::optional<std::size_t> other;
  std::string what;
};

std::optional<TableFault> findFault(SymTable const& table);

// The longest code after an escape was added by splitting a longest code.
constexpr unsigned kMaxEffectiveLength = kMaxCodeLength + 1;

// The code the coders use: the table's codes, and an escape. If the table has
// no escape entry, the escape takes the shortest code left free by the table;
// if none is free (the code is complete), the longest code (the last of them
// in code order) is split in two: one half for its symbol, one for the escape.
struct EffectiveCode {
  std::vector<SymCode> entries;  // the escape included, sorted by code
  SymCode escape;
  std::uint64_t hash = 0;  // of the whole code, seeds the checksum
  std::uint8_t fingerprint = 0;
};

// Throws cet::exception "CodeTable" on a faulty table (validateTable).
EffectiveCode makeEffectiveCode(SymTable const& table);

// The code of a symbol: its bits (the escape and the 16 symbol bits for a
// symbol without an entry) above 6 bits of length.
struct EncodeBook {
  std::vector<std::uint64_t> code;  // 65536 entries: bits << 6 | length
  std::uint64_t hash = 0;
  std::uint8_t fingerprint = 0;
};

constexpr unsigned kFastBits = 11;

// Decoding works from a lookup of the next kFastBits bits. An entry gives up
// to three symbols whose codes lie wholly in those bits:
//   bits 0-47 the symbols (the first in bits 0-15), 48-51 the bits of all of
//   them, 52-55 the bits of the first, 56-57 their number.
// Number 0: the first code is longer, the escape, or no code; the slow path
// looks it up among all codes, sorted by their bits aligned to the top.
struct LongCode {
  std::uint64_t start;  // the code in the top bits of a word
  std::uint32_t symbol;
  std::uint32_t length;
};

struct DecodeBook {
  std::vector<std::uint64_t> fast;  // 1 << kFastBits entries
  std::vector<LongCode> all;        // sorted by start
  std::uint64_t hash = 0;
  std::uint8_t fingerprint = 0;
};

EncodeBook makeEncodeBook(EffectiveCode const& code);
DecodeBook makeDecodeBook(EffectiveCode const& code);

inline unsigned fastCount(std::uint64_t e) { return static_cast<unsigned>(e >> 56) & 3; }
inline unsigned fastBits(std::uint64_t e) { return static_cast<unsigned>(e >> 48) & 15; }
inline unsigned fastFirstBits(std::uint64_t e) { return static_cast<unsigned>(e >> 52) & 15; }

}  // namespace kt30::detail

#endif
