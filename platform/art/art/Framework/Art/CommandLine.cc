/*
 * Reads the argument vector into a CommandLine and later lays the given options over the job's
 * configuration. Parsing opens no file and either returns a complete result or throws UsageError.
 * applyCommandLine then works on the loaded configuration and writes just the keys whose option
 * was given, so the job file's own values stand for the rest. A conflict that shows up only in the
 * configuration, such as -o with several output modules, is a Configuration exception instead.
 */
#include "art/Framework/Art/CommandLine.h"

#include "canvas/Utilities/Exception.h"

#include <cerrno>
#include <cstdlib>

namespace art {
  namespace {
    long long parseCount(std::string const& option, std::string const& text)
    {
      char* end = nullptr;
      errno = 0;
      long long const value = std::strtoll(text.c_str(), &end, 10);
      // strtoll stops at the first character it can't use, so leftovers as in "10x" are refused,
      // and so is an empty text, which would otherwise read as 0. An overflowing number comes back
      // clamped to a valid value, so it shows only in errno, which is why errno is cleared first.
      if (text.empty() || *end != '\0' || errno == ERANGE)
        throw UsageError{"option " + option + " needs a whole number, not '" + text + "'"};
      return value;
    }
  }

  std::string usage()
  {
    return "usage: art -c job.fcl [-s input-file ...] [-n max-events] [-o output-file] "
           "[-T histogram-file] [--debug-config file]\n"
           "  -c, --config FILE      the job's configuration (searched along FHICL_FILE_PATH)\n"
           "  -s, --source FILE ...  input files for the source (source.fileNames)\n"
           "  -n, --nevts N          process at most N events (source.maxEvents; -1: all)\n"
           "  -o, --output FILE      file name of the job's output module\n"
           "  -T, --TFileName FILE   file of the TFileService histograms\n"
           "  --debug-config FILE    write the configuration, with includes, overrides and these\n"
           "                         options applied, to FILE and stop without running the job\n"
           "  -h, --help             this text\n"
           "Plug-ins are searched along ART_PLUGIN_PATH, then in ../lib beside the executable.\n";
  }

  CommandLine parseCommandLine(int argc, char const* const* argv)
  {
    CommandLine result;
    for (int i = 1; i < argc; ++i) {
      std::string const arg = argv[i];
      // Steps i past the option's value, so the loop doesn't read the value as an option. A
      // leading '-' is accepted here, which is what lets "-n -1" work.
      auto value = [&]() -> std::string {
        if (i + 1 >= argc)
          throw UsageError{"option " + arg + " needs a value"};
        return argv[++i];
      };
      if (arg == "-h" || arg == "--help")
        result.help = true;
      else if (arg == "-c" || arg == "--config")
        result.configFile = value();
      else if (arg == "-s" || arg == "--source") {
        result.sourceFiles.push_back(value());
        // Takes the words up to the next one starting with '-': "-s a.root b.root -n 5" gives two
        // files. A repeated -s adds to the list, while a repeated -n, -o or -T replaces the
        // earlier value.
        while (i + 1 < argc && argv[i + 1][0] != '-')
          result.sourceFiles.push_back(argv[++i]);
      }
      else if (arg == "-n" || arg == "--nevts")
        result.maxEvents = parseCount(arg, value());
      else if (arg == "-o" || arg == "--output")
        result.outputFile = value();
      else if (arg == "-T" || arg == "--TFileName")
        result.histogramFile = value();
      else if (arg == "--debug-config")
        result.debugConfigFile = value();
      else
        throw UsageError{"unknown argument '" + arg + "'"};
    }
    // Checked after the whole line is read, so -h lifts the need for -c but an unknown argument
    // still throws.
    if (!result.help && result.configFile.empty())
      throw UsageError{"no configuration file: use -c job.fcl"};
    return result;
  }

  namespace {
    fhicl::ParameterSet tableOr(fhicl::ParameterSet const& job, std::string const& key)
    {
      return job.get<fhicl::ParameterSet>(key, fhicl::ParameterSet{});
    }

    void setOutputFile(std::string const& file, fhicl::ParameterSet& job)
    {
      auto outputs = tableOr(job, "outputs");
      auto const labels = outputs.get_names();
      if (labels.size() > 1) {
        throw Exception{errors::Configuration}
          << "option -o needs a job with one output module, but 'outputs' has " << labels.size()
          << "\n";
      }
      if (labels.size() == 1) {
        job.put("outputs." + labels.front() + ".fileName", file);
        return;
      }
      fhicl::ParameterSet out;
      out.put("module_type", std::string{"EventFileOutput"});
      out.put("fileName", file);
      job.put("outputs.out", out);
      std::string const path = "art_output_path";
      job.put("physics." + path, std::vector<std::string>{"out"});
      // The list is extended rather than replaced, so the job's own end paths stay in it. A job
      // without the key doesn't get one.
      if (job.has_key("physics.end_paths")) {
        auto endPaths = job.get<std::vector<std::string>>("physics.end_paths");
        endPaths.push_back(path);
        job.put("physics.end_paths", endPaths);
      }
    }
  }

  void applyCommandLine(CommandLine const& options, fhicl::ParameterSet& job)
  {
    if (!options.sourceFiles.empty())
      job.put("source.fileNames", options.sourceFiles);
    if (options.maxEvents)
      job.put("source.maxEvents", *options.maxEvents);
    if (options.histogramFile)
      job.put("services.TFileService.fileName", *options.histogramFile);
    if (options.outputFile)
      setOutputFile(*options.outputFile, job);
  }
}
