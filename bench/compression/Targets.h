// The goals the package's own codes are measured against.
#pragma once

#include "Measure.h"

#include <string>
#include <vector>

namespace quarlen::bench {

// Names under which the package's codes are reported.
inline constexpr char kTableCodec[] = "table";
inline constexpr char kTableDiffsCodec[] = "table diffs";
inline constexpr char kPodCodec[] = "pod";
inline constexpr char kReferenceCodec[] = "zstd -1";

struct TargetCheck {
  std::string codec;
  std::string quantity;  // "bits/sample", "encode MB/s" or "decode MB/s"
  std::string relation;  // "<=", ">=" or ">"
  double limit;          // the figure the measurement is held against
  std::string basis;     // where the limit comes from, e.g. "1.01 x H(samples)"; empty for a fixed figure
  double measured;
  bool met;
};

// One check per goal, for the codecs present in `results`; a codec that
// failed or was not lossless meets none of its goals.
std::vector<TargetCheck> checkTargets(std::vector<CodecResult> const& results, double entropy_samples,
                                      double entropy_differences);

}  // namespace quarlen::bench
