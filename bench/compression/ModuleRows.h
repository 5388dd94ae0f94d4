// The package's compressor and decompressor modules, each producer call
// measured whole: the data set's records as digitizer fragments, two to an
// event, fed to a job of this process (a feeding producer, the compressor,
// the decompressor, a comparing analyzer). The framework times every module
// per call; only the compressor's and the decompressor's times count, so the
// feeding, like a source, costs nothing.
#pragma once

#include "DataSet.h"
#include "Measure.h"
#include "Timing.h"

#include <functional>
#include <string>
#include <vector>

namespace quarlen::bench {

// The row name of the modules that drive a codec, e.g. "table diffs module".
std::string moduleRowName(std::string const& codec);

// One row per codec of `bare` that a module pair drives (table, table diffs,
// pod, subexp0, subexp1), named moduleRowName(codec): encode is the
// compressor's producer call, decode the decompressor's, in MB/s of raw
// payload; bits per sample are the bare coder's (the modules keep its code);
// lossless when every rebuilt fragment equals the one fed. A plain table
// needs a 12- or 14-bit ADC (the compressor's instance names); for other
// widths it gets no row.
// `starting` is told each row's name before it is measured.
std::vector<CodecResult> measureModules(DataSet const& set, unsigned max_code_length,
                                        std::vector<CodecResult> const& bare, TimingPolicy const& policy,
                                        std::function<void(std::string const&)> const& starting);

}  // namespace quarlen::bench
