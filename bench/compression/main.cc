// bench-compression: the package's codes side by side with general-purpose
// compressors on digitizer samples. See --help.
#include "CodecSet.h"
#include "DataSources.h"
#include "Entropy.h"
#include "LibraryCodecs.h"
#include "ModuleRows.h"
#include "Options.h"
#include "Report.h"

#include <exception>
#include <iostream>

using namespace quarlen::bench;

namespace {

// What is being measured, on standard error as it goes, so that a run of
// half a minute is not silent; the results stay alone on standard output.
std::ostream& progress() { return std::cerr << "bench-compression: "; }

DataSetReport benchmark(DataSet const& set, Options const& options) {
  DataSetReport report;
  report.name = set.name;
  report.sample_bits = set.sample_bits;
  report.coded_records = set.coded.size();
  report.coded_samples = set.codedSamples();
  report.training_records = set.training.size();
  // Both histograms count the coded records only, not the training ones, so the entropy limits
  // refer to the same samples whose coded size is measured.
  Histogram const samples = sampleHistogram(set.coded);
  Histogram const differences = differenceHistogram(set.coded);
  report.entropy_samples = entropyBits(samples);
  report.entropy_differences = entropyBits(differences);
  // Takes the same code length limit as the codecs made below, so the bound and the table codes
  // work under one constraint.
  report.prefix_samples = optimalPrefixCodeBits(samples, options.max_code_length);
  report.prefix_differences = optimalPrefixCodeBits(differences, options.max_code_length);
  for (auto& codec : makeCodecs(set, options.max_code_length, options.codecs)) {
    progress() << set.name << ": measuring " << codec->name() << std::endl;
    report.codecs.push_back(measureCodec(*codec, set, options.timing));
  }
  auto const starting = [&](std::string const& row) { progress() << set.name << ": measuring " << row << std::endl; };
  // The call is evaluated once, before the loop appends anything, so measureModules is handed the
  // bare rows alone.
  for (CodecResult& row : measureModules(set, options.max_code_length, report.codecs, options.timing, starting))
    report.codecs.push_back(std::move(row));
  // Has to come last: the checks find bare and module rows by name in report.codecs, and a row not
  // yet appended would silently lose its goals.
  report.targets = checkTargets(report.codecs, report.entropy_samples, report.entropy_differences);
  return report;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  try {
    // Skips argv[0], the program's name.
    options = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
  } catch (std::exception const& e) {
    std::cerr << "bench-compression: " << e.what() << "\n\n" << kUsage;
    return 2;
  }
  if (options.help) {
    std::cout << kUsage;
    return 0;
  }

  try {
    std::vector<DataSetReport> reports;
    // Left out for JSON, where standard output must hold a single document that parses.
    if (!options.json) printTimingNote(std::cout, options.timing);
    progress() << (options.raw_file ? "reading " + *options.raw_file
                                    : "simulating " + std::to_string(options.training_events + options.events) +
                                          " events per board model")
               << std::endl;
    for (DataSet const& set : loadDataSets(options)) {
      progress() << set.name << ": " << set.codedSamples() << " samples in " << set.coded.size()
                 << " records coded, " << set.training.size() << " records train the tables" << std::endl;
      // Text tables are printed as each set finishes, while JSON waits until every set is in.
      reports.push_back(benchmark(set, options));
      if (!options.json) {
        printTable(std::cout, reports.back());
        std::cout << std::endl;
      }
    }
    if (options.json) printJson(std::cout, reports, options.timing);
    // Status 1 means that some codec was not lossless; a missed speed or size goal does not change
    // the status. Status 2 is kept for bad options and for runs that broke off.
    return allLossless(reports) ? 0 : 1;
  } catch (std::exception const& e) {
    std::cerr << "bench-compression: " << e.what() << '\n';
    return 2;
  }
}
