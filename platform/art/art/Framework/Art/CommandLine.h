#ifndef art_Framework_Art_CommandLine_h
#define art_Framework_Art_CommandLine_h
// The options of the art executable:
//   art -c job.fcl [-s file ...] [-n N] [-o file] [-T file] [--debug-config file]
// and how they change the job's configuration.

#include "fhiclcpp/ParameterSet.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace art {
  struct CommandLine {
    bool help{false};
    std::string configFile;
    std::vector<std::string> sourceFiles;
    std::optional<long long> maxEvents;
    std::optional<std::string> outputFile;
    std::optional<std::string> histogramFile;
    // Write the resolved configuration here and stop without running.
    std::optional<std::string> debugConfigFile;
  };

  // A command line that cannot be read.
  class UsageError : public std::runtime_error {
    using std::runtime_error::runtime_error;
  };

  CommandLine parseCommandLine(int argc, char const* const* argv);
  std::string usage();

  // -s sets source.fileNames, -n source.maxEvents, -T
  // services.TFileService.fileName, -o the fileName of the job's single
  // output module (adding an EventFileOutput module "out" on an end path
  // when the job has none).
  void applyCommandLine(CommandLine const& options, fhicl::ParameterSet& job);
}

#endif
