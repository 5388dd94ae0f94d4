// The package's own codes, from the compression library.
#pragma once

#include "Codec.h"
#include "DataSet.h"

#include "Compression/SymTable.h"

#include <memory>
#include <vector>

namespace quarlen::bench {

// The table code plain and in difference mode, with tables the library's
// builder makes from set.training with codes of at most max_code_length bits,
// and the exponential codes pod,
// subexp0 and subexp1 at the set's ADC width.
std::vector<std::unique_ptr<Codec>> makeLibraryCodecs(DataSet const& set, unsigned max_code_length);

// The table the table code uses: built by the library from the training
// records' samples (or differences), codes of at most max_code_length bits.
kt30::SymTable trainTable(std::vector<Record> const& training, bool use_diffs, unsigned max_code_length);

// Bits per symbol of the optimal prefix code (with codes of at most
// max_code_length bits) that the library's builder makes for these very
// counts: what no table code can beat, before any framing or training loss.
double optimalPrefixCodeBits(std::vector<std::uint64_t> const& histogram, unsigned max_code_length);

}  // namespace quarlen::bench
