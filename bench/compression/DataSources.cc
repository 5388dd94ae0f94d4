#include "DataSources.h"

#include <stdexcept>

namespace quarlen::bench {

std::vector<DataSet> loadDataSets(Options const& options) {
  if (options.raw_file)
    return {readRawSamples(*options.raw_file, options.raw_bits, options.record_samples, options.training_share)};
  throw std::runtime_error("the waveform simulator is not built yet; use --raw FILE --bits N");
}

}  // namespace quarlen::bench
