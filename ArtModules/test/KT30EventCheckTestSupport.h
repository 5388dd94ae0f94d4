#ifndef QUARLEN_ARTMODULES_TEST_KT30EVENTCHECKTESTSUPPORT_H
#define QUARLEN_ARTMODULES_TEST_KT30EVENTCHECKTESTSUPPORT_H

// What the tests of the data-check modules share: a built module plug-in
// opened with dlopen, as the framework opens it, so its C entry functions
// can be called directly, and readers of a job's standard output.

#include "art/Framework/Core/ModuleBase.h"
#include "art/Framework/Core/ModuleType.h"
#include "art/Framework/Core/ProcessingFrame.h"
#include "fhiclcpp/ParameterSet.h"
#include "fhiclcpp/types/ConfigurationTable.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace kt30::test {

// <build dir>/lib, from the QUARLEN_BUILD_DIR that every test gets.
inline std::string buildDir()
{
  char const* dir = std::getenv("QUARLEN_BUILD_DIR");
  if (dir == nullptr) {
    throw std::runtime_error("QUARLEN_BUILD_DIR is not set");
  }
  return dir;
}

class PluginLibrary {
public:
  using MakeModule = art::ModuleBase* (*)(fhicl::ParameterSet const&, art::ProcessingFrame const&);
  using ModuleTypeFn = art::ModuleType (*)();
  using ThreadingTypeFn = art::ModuleThreadingType (*)();
  using AllowedConfigurationFn = std::unique_ptr<fhicl::ConfigurationTable> (*)(std::string const&);
  using SourceLocationFn = std::string (*)();

  // name: the library's name without "lib" and ".so".
  explicit PluginLibrary(std::string const& name)
    : path_(buildDir() + "/lib/lib" + name + ".so"), handle_(dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL))
  {
    if (handle_ == nullptr) {
      throw std::runtime_error("cannot open " + path_ + ": " + dlerror());
    }
  }
  ~PluginLibrary() { dlclose(handle_); }
  PluginLibrary(PluginLibrary const&) = delete;
  PluginLibrary& operator=(PluginLibrary const&) = delete;

  template <class Fn>
  Fn entry(char const* symbol) const
  {
    void* address = dlsym(handle_, symbol);
    if (address == nullptr) {
      throw std::runtime_error(path_ + " does not export " + symbol);
    }
    return reinterpret_cast<Fn>(address);
  }

  art::ModuleType moduleType() const { return entry<ModuleTypeFn>("moduleType")(); }
  art::ModuleThreadingType moduleThreadingType() const
  {
    return entry<ThreadingTypeFn>("moduleThreadingType")();
  }
  std::unique_ptr<fhicl::ConfigurationTable> allowedConfiguration(std::string const& name) const
  {
    return entry<AllowedConfigurationFn>("allowed_configuration")(name);
  }
  std::string sourceLocation() const { return entry<SourceLocationFn>("get_source_location")(); }

  std::unique_ptr<art::ModuleBase> makeModule(fhicl::ParameterSet const& pset) const
  {
    art::ProcessingFrame const frame{art::ScheduleID::first()};
    return std::unique_ptr<art::ModuleBase>{entry<MakeModule>("make_module")(pset, frame)};
  }

private:
  std::string path_;
  void* handle_;
};

// What every module library must report: its kind, legacy threading, no
// configuration description whatever the name asked for, and the absolute
// path of its source file in ArtModules, whatever the working directory.
inline void expectLegacyModuleEntryPoints(PluginLibrary const& library, art::ModuleType type,
                                          std::string const& sourceFile)
{
  EXPECT_EQ(library.moduleType(), type);
  EXPECT_EQ(static_cast<int>(library.moduleThreadingType()), 1);
  for (std::string const name : {"", "KT30EventCheck", "CheckSim", "anything"}) {
    EXPECT_EQ(library.allowedConfiguration(name), nullptr) << "name \"" << name << "\"";
  }
  std::string const location = library.sourceLocation();
  // The same text from another working directory.
  std::string const before = std::filesystem::current_path().string();
  std::filesystem::current_path("/");
  std::string const fromRoot = library.sourceLocation();
  std::filesystem::current_path(before);
  EXPECT_EQ(fromRoot, location);
  ASSERT_FALSE(location.empty());
  EXPECT_EQ(location.front(), '/');
  std::string const tail = "/ArtModules/" + sourceFile;
  ASSERT_GE(location.size(), tail.size());
  EXPECT_EQ(location.substr(location.size() - tail.size()), tail);
}

// A collection of the test producer KT30EventCheckFragmentMaker: its
// instance name and its fragment tables, as fhicl text.
inline std::string collection(std::string const& instance, std::string const& fragments)
{
  return "{ instance: " + instance + " fragments: [ " + fragments + " ] }";
}

// The job text that writes `events` events of the WaveformSimulator, under
// the label "daq" with the given settings, to the event file `file`.
inline std::string simulatedRawFileJob(unsigned events, std::string const& settings, std::string const& file)
{
  return "process_name: DAQ\n"
         "source: { module_type: EmptyEvent maxEvents: " + std::to_string(events) + " }\n"
         "physics: {\n"
         "  producers: { daq: { module_type: WaveformSimulator " + settings + " } }\n"
         "  simulate: [ daq ]\n"
         "  save: [ rawfile ]\n"
         "  trigger_paths: [ simulate ]\n"
         "  end_paths: [ save ]\n"
         "}\n"
         "outputs: { rawfile: { module_type: EventFileOutput fileName: \"" + file + "\" } }\n";
}

// The consistency diagnostics among a job's standard output, in order.
inline std::vector<std::string> diagnosticLines(std::string const& out)
{
  std::vector<std::string> lines;
  std::istringstream in{out};
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("*** ERROR", 0) == 0) {
      lines.push_back(line);
    }
  }
  return lines;
}

// The row of one trigger path in the job summary.
struct PathSummary {
  unsigned long events;
  unsigned long passed;
  unsigned long rejected;
};

inline std::optional<PathSummary> pathSummary(std::string const& out, std::string const& path)
{
  std::istringstream in{out};
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields{line};
    std::string report, name;
    PathSummary row{};
    if (fields >> report >> name >> row.events >> row.passed >> row.rejected && report == "TrigReport" &&
        name == path) {
      return row;
    }
  }
  return std::nullopt;
}

}  // namespace kt30::test

#endif
