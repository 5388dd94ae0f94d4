// Code tables: reading, writing, generating, checking and building them.
//
// The text form (the same for a file and for a database cell) is described in
// TABLE_FORMAT.md: one entry per line, "<symbol> <length> <bits>", with
// "escape" as the symbol of the escape entry.
#ifndef COMPRESSION_SYMTABLE_H
#define COMPRESSION_SYMTABLE_H

#include "Compression/Codes.h"
#include "Compression/SymCode.h"

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace kt30 {

typedef std::vector<SymCode> SymTable;

// The symbol of the escape entry: its code is followed by the 16 bits of a
// symbol that has no entry of its own.
constexpr std::uint64_t kEscapeSymbol = 0x10000;
// The longest code a table may hold.
constexpr unsigned kMaxCodeLength = 32;

// Replace `table` with the table of the text. `size_hint` is the number of
// entries to expect (memory is reserved for it); the table may hold more or
// fewer. A malformed table (a line that doesn't parse, a symbol above 65535,
// a code longer than kMaxCodeLength, a duplicate symbol, two codes of which
// one is a prefix of the other) throws cet::exception of category "CodeTable"
// naming the line; `table` is then left as it was. Reading stops at the line
// of a repeated symbol or of an entry past the 65537 a table can hold. A file
// that cannot be opened or read, or that is not a regular file (a named pipe,
// a device, a directory), throws the same way.
void readTable(char const* path, SymTable& table, std::size_t size_hint);
void readTable(std::string const& path, SymTable& table, std::size_t size_hint);
void readTable(std::istream& in, SymTable& table, std::size_t size_hint);

// Write `table` in the text form. Throws cet::exception "CodeTable" when the
// file cannot be written.
void writeTable(char const* path, SymTable const& table);
void writeTable(std::string const& path, SymTable const& table);
void writeTable(std::ostream& out, SymTable const& table);

// Replace `table` with the codes of the symbols 0 to count - 1 made by `f`.
// A count above 65536 throws cet::exception "CodeTable" and leaves `table`
// as it was.
void generateTable(Func f, SymTable& table, std::size_t count);

// The checks of readTable for a table made in memory; the message names the
// entry (from 0). Encoder and Decoder run it on the table they are given.
void validateTable(SymTable const& table);

// Symbol counts: entry s counts symbol s (65536 entries).
typedef std::vector<std::uint64_t> Histogram;

// Adds the symbols of the samples to `histogram` (resized to 65536 entries if
// needed): the samples themselves, or in difference mode their differences as
// the Encoder forms them (see Encoder.h).
void addToHistogram(std::uint16_t const* begin, std::uint16_t const* end, bool use_diffs,
                    Histogram& histogram);

// An optimal prefix code for the counted symbols with no code longer than
// max_length bits (1 to kMaxCodeLength): symbols of count 0 get no entry (the
// escape sends them), and the table holds an escape entry whose weight is
// that of one symbol of count 1 (so that it costs the counted symbols
// almost nothing). The codes are canonical: sorted by length, then by symbol.
// Throws cet::exception "CodeTable" when max_length is out of range or too
// small for the number of symbols.
SymTable buildTable(Histogram const& histogram, unsigned max_length);

}  // namespace kt30

#endif
