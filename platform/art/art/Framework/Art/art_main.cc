// The art executable: runs the job that a configuration file describes, or
// with --debug-config writes that configuration, resolved, to a file.
// Exit status 0 when the job completes; 1 when it fails, with one message on
// standard error saying where (module label and type, transition), the
// exception's category and its text; 2 for a command line it cannot read;
// 128 + the signal number when SIGINT or SIGTERM stopped it (StopSignals.h).

#include "art/Framework/Art/CommandLine.h"
#include "art/Framework/Art/EventProcessor.h"
#include "art/Framework/Art/JobFailure.h"
#include "art/Framework/Art/StopSignals.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/make_ParameterSet.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {
  int refuse(std::string const& text)
  {
    std::cerr << "art: --debug-config: " << text << '\n';
    return 1;
  }

  // The table in the job-file language, one definition a line, the entries
  // of a table indented under it. Every value that is not a table is written
  // by fhiclcpp itself, so the text reads back as the same table.
  void writeIndented(std::ostream& out, fhicl::ParameterSet const& table, std::string const& indent)
  {
    for (auto const& name : table.get_names()) {
      if (table.is_key_to_table(name)) {
        out << indent << name << ": {\n";
        writeIndented(out, table.get<fhicl::ParameterSet>(name), indent + "  ");
        out << indent << "}\n";
        continue;
      }
      fhicl::ParameterSet definition;
      definition.put_value(name, *table.find_value(name));
      out << indent << definition.to_string() << '\n';
    }
  }

  // --debug-config: the job as it would run, includes, overrides and command
  // line applied. No file the configuration was read from, the job file
  // (wherever FHICL_FILE_PATH found it) or one it includes, is overwritten.
  int writeConfiguration(fhicl::ParameterSet const& job, std::vector<std::string> const& filesRead,
                         std::string const& target)
  {
    for (std::size_t i = 0; i != filesRead.size(); ++i) {
      std::error_code ec;
      if (!std::filesystem::equivalent(filesRead[i], target, ec))
        continue;
      if (i == 0)
        return refuse("'" + target + "' is the job's configuration file; name another file");
      return refuse("'" + target + "' is '" + filesRead[i] + "', included by the job's configuration; name another file");
    }
    std::ofstream out{target};
    writeIndented(out, job, "");
    if (!out.flush())
      return refuse("cannot write the configuration to '" + target + "'");
    return 0;
  }
}

int main(int argc, char** argv)
{
  art::installStopSignalHandlers();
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
    std::vector<std::string> filesRead;
    auto job = art::withContext(
      [&] { return "the configuration file '" + options.configFile + "'"; },
      [&] { return fhicl::make_ParameterSet_from_file(options.configFile, filesRead); });
    art::applyCommandLine(options, job);
    if (options.debugConfigFile)
      return writeConfiguration(job, filesRead, *options.debugConfigFile);
    art::EventProcessor processor{job};
    processor.runToCompletion(std::cout);
    if (int const signal = art::stopSignal())
      return art::reportStoppedJob(signal, processor.eventsRead());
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
