// The art executable: runs the job that a configuration file describes.
// Exit status 0 when the job completes; 1 when it fails, with one message on
// standard error saying where (module label and type, transition), the
// exception's category and its text; 2 for a command line it cannot read.

#include "art/Framework/Art/CommandLine.h"
#include "art/Framework/Art/EventProcessor.h"
#include "art/Framework/Art/JobFailure.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/make_ParameterSet.h"

#include <iostream>

int main(int argc, char** argv)
{
  art::CommandLine options;
  try {
    options = art::parseCommandLine(argc, argv);
  }
  catch (art::UsageError const& e) {
    std::cerr << "art: " << e.what() << '\n' << art::usage();
    return 2;
  }
  if (options.help) {
    std::cout << art::usage();
    return 0;
  }

  auto report = [](std::string const& context, std::string const& category, std::string text) {
    while (!text.empty() && text.back() == '\n')
      text.pop_back();
    std::cerr << "art: job failed in " << context << ": " << category << ": " << text << '\n';
    return 1;
  };
  try {
    auto job = art::withContext(
      [&] { return "the configuration file '" + options.configFile + "'"; },
      [&] { return fhicl::make_ParameterSet_from_file(options.configFile); });
    art::applyCommandLine(options, job);
    art::EventProcessor processor{job};
    processor.runToCompletion(std::cout);
    std::cout << "art: job completed, " << processor.eventsRead() << " events read\n";
    return 0;
  }
  catch (art::JobFailure const& e) {
    return report(e.context(), e.category(), e.text());
  }
  catch (cet::exception const& e) {
    return report("the job's configuration", e.category(), e.explain_self());
  }
  catch (std::exception const& e) {
    return report("the framework", "StdException", e.what());
  }
}
