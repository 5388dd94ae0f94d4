// What the table coders make of a code table: the checked entries with an
// escape added when the table has none, and the tables the Encoder and the
// Decoder work from.
#ifndef COMPRESSION_SRC_CODEBOOK_H
#define COMPRESSION_SRC_CODEBOOK_H

#include "Compression/Properties.h"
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
// symbol without an entry) above a byte of length.
struct EncodeBook {
  // 65536 entries: bits << 8 | length, the length in the low byte so that
  // the coder adds up the lengths of several codes without masking each.
  std::vector<std::uint64_t> code;
  std::uint64_t hash = 0;
  std::uint8_t fingerprint = 0;
};

// 2^12 entries of 8 bytes: 32 KiB, so that the lookup stays in the first-level
// cache, on which every lookup of the decode loop waits.
constexpr unsigned kFastBits = 12;

// Decoding works from a lookup of the next kFastBits bits. An entry gives up
// to three symbols whose codes lie wholly in those bits:
//   bits 0-7 the bits of all of them, 8-15 twice their number (the bytes
//   they take), 16-63 the symbols (the first in bits 16-31).
// A decode step spends no instruction on taking the fields apart: it shifts
// its bits by the entry itself (a shift takes its count modulo 64), adds the
// entries up (bytes 0 and 1 of the sum count its bits and its output bytes)
// and stores the symbols from the table's own memory two bytes on.
// Number 0: the first code is longer than kFastBits, or the escape, or no
// code. Then bits 16-47 index a second-level table in `sub` and bits 48-51
// give the number of further bits it is indexed by (at most kSubBits).
constexpr unsigned kSubBits = 8;

// A second-level entry: bits 0-15 the symbol, 16-21 the code length, then
// the flags below. An entry without kSubValid is no code (or, with kSubDeeper,
// the beginning of codes too long for the table: they are looked up in `all`).
constexpr std::uint32_t kSubValid = 1u << 22;
constexpr std::uint32_t kSubEscape = 1u << 23;
constexpr std::uint32_t kSubDeeper = 1u << 24;

struct LongCode {
  std::uint64_t start;  // the code in the top bits of a word
  std::uint32_t symbol;
  std::uint32_t length;
};

struct DecodeBook {
  std::vector<std::uint64_t> fast;  // 1 << kFastBits entries, and a zero one after them
  std::vector<std::uint8_t> first_bits;  // per entry of `fast`: the bits of its first code
  std::vector<std::uint32_t> sub;   // the second-level tables
  std::vector<LongCode> all;        // every code, sorted by start
  std::uint64_t hash = 0;
  std::uint8_t fingerprint = 0;
  unsigned shortest = 1;  // bits of the shortest code, the escape included
  bool zigzag_literals = false;  // an escaped symbol's 16 bits are a zig-zag form
};

EncodeBook makeEncodeBook(EffectiveCode const& code);
DecodeBook makeDecodeBook(EffectiveCode const& code);

inline unsigned fastBits(std::uint64_t e) { return static_cast<unsigned>(e) & 0xFF; }
inline unsigned fastBytes(std::uint64_t e) { return static_cast<unsigned>(e >> 8) & 0xFF; }
inline unsigned fastCount(std::uint64_t e) { return fastBytes(e) >> 1; }
inline adc_type fastFirstSymbol(std::uint64_t e) { return static_cast<adc_type>(e >> 16); }

}  // namespace kt30::detail

#endif
