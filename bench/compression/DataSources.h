// Where the benchmark's samples come from.
#pragma once

#include "DataSet.h"
#include "Options.h"

#include <vector>

namespace quarlen::bench {

// The raw file when one is given, else simulated V1720 and V1724 events.
std::vector<DataSet> loadDataSets(Options const& options);

}  // namespace quarlen::bench
