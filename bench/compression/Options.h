// Command line of the compression benchmark.
#pragma once

#include "Timing.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quarlen::bench {

struct Options {
  std::size_t events = 100;          // simulated events coded per board model
  std::size_t training_events = 50;  // further simulated events the tables are trained on
  std::uint64_t seed = 1;
  std::optional<std::string> raw_file;
  unsigned raw_bits = 0;
  std::size_t record_samples = 8192;
  double training_share = 0.2;
  unsigned max_code_length = 20;     // longest table code, the library's recommended limit
  std::vector<std::string> codecs;   // empty: all of them
  bool json = false;
  bool help = false;
  TimingPolicy timing;
};

// Throws std::invalid_argument with a message for the user on a bad command line.
Options parseOptions(std::vector<std::string> const& args);

extern char const kUsage[];

}  // namespace quarlen::bench
