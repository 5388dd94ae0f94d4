// What one run found, as a text table or as JSON.
#pragma once

#include "Measure.h"
#include "Targets.h"
#include "Timing.h"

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
  double prefix_samples = 0;       // bits per sample of the optimal table code of the coded samples
  double prefix_differences = 0;   // the same for their differences
  std::vector<CodecResult> codecs;
  std::vector<TargetCheck> targets;
};

// How the speeds were measured, as a line for the top of the text output.
void printTimingNote(std::ostream& out, TimingPolicy const& timing);
void printTable(std::ostream& out, DataSetReport const& report);
void printJson(std::ostream& out, std::vector<DataSetReport> const& reports, TimingPolicy const& timing);

// True when every codec of every report came back lossless.
bool allLossless(std::vector<DataSetReport> const& reports);

}  // namespace quarlen::bench
