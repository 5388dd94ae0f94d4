// Simulated digitizer records, one per fragment, from the waveform model.
#pragma once

#include "DataSet.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace quarlen::bench {

// The fragments of every board of `model` ("V1720" or "V1724") with the
// simulator's default job settings: events 1 to training_events train the
// tables, the next coded_events are coded.
DataSet simulatedDataSet(std::string const& model, std::size_t training_events, std::size_t coded_events,
                         std::uint64_t seed);

}  // namespace quarlen::bench
