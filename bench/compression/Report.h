// What one run found, as a text table or as JSON.
#pragma once

#include "Measure.h"
#include "Targets.h"

#include <ostream>
#include <string>
#include <vector>

namespace quarlen::bench {

struct DataSetReport {
  std::string name;
  unsigned sample_bits = 0;
  std::size_t coded_records = 0;
  std::size_t coded_samples = 0;
  std::size_t training_records = 0;
  double entropy_samples = 0;      // zeroth-order, bits per sample, of the coded records
  double entropy_differences = 0;  // the same for their differences
  std::vector<CodecResult> codecs;
  std::vector<TargetCheck> targets;
};

void printTable(std::ostream& out, DataSetReport const& report);
void printJson(std::ostream& out, std::vector<DataSetReport> const& reports);

// True when every codec of every report came back lossless.
bool allLossless(std::vector<DataSetReport> const& reports);

}  // namespace quarlen::bench
