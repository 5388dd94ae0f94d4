// Every codec one run measures, in the order they are reported.
#pragma once

#include "Codec.h"
#include "DataSet.h"

#include <memory>
#include <string>
#include <vector>

namespace quarlen::bench {

// The package's codes (their tables trained on set.training, codes of at
// most max_code_length bits), then the
// general-purpose compressors. `only` keeps the named ones; an unknown name
// throws std::invalid_argument listing the names there are.
std::vector<std::unique_ptr<Codec>> makeCodecs(DataSet const& set, unsigned max_code_length,
                                               std::vector<std::string> const& only);

}  // namespace quarlen::bench
