/*
 * Chooses a run's input: a raw file gives a single data set and bypasses the simulation, otherwise
 * each digitizer model gives its own set from the same seed.
 */
#include "DataSources.h"

#include "SimulatedData.h"

namespace quarlen::bench {

std::vector<DataSet> loadDataSets(Options const& options) {
  if (options.raw_file)
    return {readRawSamples(*options.raw_file, options.raw_bits, options.record_samples, options.training_share)};
  std::vector<DataSet> sets;
  for (char const* model : {"V1720", "V1724"})
    sets.push_back(simulatedDataSet(model, options.training_events, options.events, options.seed));
  return sets;
}

}  // namespace quarlen::bench
