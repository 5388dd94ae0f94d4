// The exponential-code coder: the families "pod", "subexp0" and "subexp1".
//
// Symbols: the zig-zag form (0, -1, 1, -2, ... as 0, 1, 2, 3, ...) of the
// 16-bit difference of each sample and the one before it; the first sample's
// difference is from 0. "subexp0" and "subexp1" send each symbol with
// subexp<0> or subexp<1> (Codes.h). "pod" is an adaptive Rice code: a record
// takes the Rice parameter p (0 to 15) that codes a sample of its symbols
// shortest (the code has room for one per stream), and sends a symbol u as
// the unary code of u >> p and the p low bits of u, or, when
// u >> p is 16 or more, as sixteen one bits and the 16 bits of u. Any input
// for which coding would not be shorter is stored instead. The code layout is
// described in CODE_LAYOUT.md.
#ifndef COMPRESSION_EXPENCODE_H
#define COMPRESSION_EXPENCODE_H

#include "Compression/Properties.h"
#include "Compression/SymTable.h"

#include <cstddef>
#include <cstdint>

namespace kt30 {

enum class ExpFamily { Pod, Subexp0, Subexp1 };

// The family whose generateTable output `table` is (for any count from 1 on);
// throws cet::exception "ExpEncode" for any other table.
ExpFamily expFamilyOf(SymTable const& table);

// Codes the samples [begin, end) with the family of `table` (as generateTable
// made it from pod, subexp<0> or subexp<1>) into out, from word 0 on, within
// the words out already has, and returns the number of code bits. Width and
// bias are not needed by the code: every 16-bit sample comes back exactly,
// whatever the width. The same size bound as Encoder holds (maxCodeWords); an
// out too small for the code throws cet::exception "ExpEncode".
reg_type rleAndCompress(std::size_t width, adc_type const* begin, adc_type const* end, DataVec& out,
                        SymTable const& table, std::uint32_t bias);
reg_type rleAndCompress(ExpFamily family, adc_type const* begin, adc_type const* end,
                        reg_type* out, std::size_t out_words);

}  // namespace kt30

#endif
