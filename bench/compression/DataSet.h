// The samples one benchmark run codes, split into the records a table is
// trained on and the records that are coded and timed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quarlen::bench {

using Record = std::vector<std::uint16_t>;

struct DataSet {
  std::string name;        // "V1720", "V1724" or the raw file's name
  unsigned sample_bits;    // the digitizer's ADC width
  std::vector<Record> training;
  std::vector<Record> coded;

  std::size_t codedSamples() const;
  // True when every coded and training sample fits in sample_bits.
  bool fitsWidth() const;
};

// Reads a file of little-endian 16-bit samples and cuts it into records of
// `record_samples` (the last one may be shorter). The first `training_share`
// of the records (at least one, and never all) train the tables; the rest
// are coded. Throws std::runtime_error naming the file when it can't be
// read, is an event file, has an odd byte count or holds fewer than two
// records.
DataSet readRawSamples(std::string const& path, unsigned sample_bits, std::size_t record_samples,
                       double training_share);

}  // namespace quarlen::bench
