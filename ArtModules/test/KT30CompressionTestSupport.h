#ifndef QUARLEN_ARTMODULES_TEST_KT30COMPRESSIONTESTSUPPORT_H
#define QUARLEN_ARTMODULES_TEST_KT30COMPRESSIONTESTSUPPORT_H

// What the tests of the table-code modules share: a module of a built
// plug-in driven directly through its transitions, handcrafted digitizer
// fragments, a small code table, scratch working directories and captured
// standard streams.

#include "KT30EventCheckTestSupport.h"

#include "Data/CompressedV172x.h"
#include "Data/V172xFragment.h"

#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/EventPrincipal.h"
#include "art/Framework/Principal/Run.h"
#include "art/Framework/Principal/RunPrincipal.h"
#include "art/Testing/JobRunner.h"
#include "artdaq-core/Data/Fragment.hh"
#include "canvas/Persistency/Common/EDProduct.h"
#include "canvas/Persistency/Provenance/BranchDescription.h"
#include "canvas/Persistency/Provenance/ModuleDescription.h"
#include "canvas/Utilities/InputTag.h"
#include "fhiclcpp/make_ParameterSet.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace kt30::test {

inline PluginLibrary const& compressionLibrary()
{
  static PluginLibrary const library{"quarlen_ArtModules_KT30Compression_module"};
  return library;
}

inline PluginLibrary const& decompressionLibrary()
{
  static PluginLibrary const library{"quarlen_ArtModules_KT30Decompression_module"};
  return library;
}

inline constexpr char const* testProcess = "TEST";

// A module made by its plug-in's make_module from "module_label: <label>
// module_type: <type>" and `settings`, called as the framework calls it.
class Module {
public:
  Module(PluginLibrary const& library, std::string const& type, std::string const& label,
         std::string const& settings)
    : md_{label, type, testProcess}
    , module_{library.makeModule(fhicl::make_ParameterSet_from_string(
        "module_label: " + label + " module_type: " + type + " " + settings))}
    , producer_{dynamic_cast<art::EDProducer*>(module_.get())}
  {
    if (producer_ == nullptr) {
      throw std::logic_error(type + " is not a producer");
    }
  }

  void beginRun(art::RunNumber_t run)
  {
    art::RunPrincipal rp{art::RunID{run}};
    art::Run r{rp, md_, producer_};
    producer_->beginRun(r);
  }
  void endRun(art::RunNumber_t run)
  {
    art::RunPrincipal rp{art::RunID{run}};
    art::Run r{rp, md_, producer_};
    producer_->endRun(r);
  }
  void produce(art::EventPrincipal& ep)
  {
    art::Event e{ep, md_, producer_};
    producer_->produce(e);
  }

private:
  art::ModuleDescription md_;
  std::unique_ptr<art::ModuleBase> module_;
  art::EDProducer* producer_;
};

// The product of type T that `label` put under `instance`, or null.
template <class T>
T const* productOf(art::EventPrincipal& ep, std::string const& label, std::string const& instance)
{
  art::ModuleDescription const reader{"reader", "Reader", testProcess};
  art::Event const e{ep, reader, nullptr};
  art::Handle<T> h;
  return e.getByLabel(label, instance, h) ? h.product() : nullptr;
}

inline void putFragments(art::EventPrincipal& ep, std::string const& instance, artdaq::Fragments frags,
                         std::string const& label = "daq")
{
  ep.put(art::BranchDescription{typeid(artdaq::Fragments), label, instance, "DAQ"},
         std::make_unique<art::Wrapper<artdaq::Fragments>>(std::make_unique<artdaq::Fragments>(std::move(frags))));
}

inline void putProduct(art::EventPrincipal& ep, std::string const& label, std::string const& instance,
                       CompressedV172x product)
{
  ep.put(art::BranchDescription{typeid(CompressedV172x), label, instance, "DAQ"},
         std::make_unique<art::Wrapper<CompressedV172x>>(std::make_unique<CompressedV172x>(std::move(product))));
}

// One digitizer record: the four-word header (event_size, board id, event
// counter), then the samples two to a word. event_size defaults to what the
// samples fill, the payload to what the record needs; a shorter payload
// cuts the record, a longer one is zero-padded.
inline artdaq::Fragment digitizerFragment(artdaq::Fragment::fragment_id_t fragment_id, std::uint32_t board_id,
                                          std::uint32_t event_counter, std::vector<std::uint16_t> const& samples,
                                          std::optional<std::uint32_t> event_size = std::nullopt,
                                          std::optional<std::size_t> payload_words = std::nullopt,
                                          bool with_metadata = false)
{
  std::size_t const sampleWords = (samples.size() + 1) / 2;
  std::vector<std::uint32_t> words(4 + sampleWords, 0);
  words[0] = event_size.value_or(static_cast<std::uint32_t>(4 + sampleWords));
  words[1] = board_id << 27;
  words[2] = event_counter & 0xffffff;
  words[3] = 0x1234;
  if (!samples.empty()) {
    std::memcpy(words.data() + 4, samples.data(), samples.size() * sizeof(std::uint16_t));
  }

  std::size_t const bytes = words.size() * sizeof(std::uint32_t);
  std::size_t const payload = payload_words.value_or((bytes + 7) / 8);
  artdaq::Fragment f{payload, event_counter, fragment_id};
  if (payload != 0) {
    std::memcpy(f.dataBegin(), words.data(), std::min(bytes, payload * sizeof(artdaq::RawDataType)));
  }
  if (with_metadata) {
    V172xFragment::metadata md{};
    md.serial_number = 4242;
    md.v17xx_model = 20;
    md.sample_bits = 12;
    md.record_length = static_cast<std::uint32_t>(samples.size());
    f.setMetadata(md);
  }
  return f;
}

inline std::vector<std::uint16_t> ramp(std::size_t n, std::uint16_t first = 100)
{
  std::vector<std::uint16_t> v(n);
  for (std::size_t i = 0; i != n; ++i) {
    v[i] = static_cast<std::uint16_t>(first + i % 3);
  }
  return v;
}

// A small prefix code: 100 -> "0", 101 -> "10", the rest escaped.
inline constexpr char const* smallTable = "# test table\n100 1 0\n101 2 10\nescape 2 11\n";
// Another code for the same symbols, so that a code made with one table
// does not decode with the other.
inline constexpr char const* otherTable = "# test table\n101 1 0\n100 2 10\nescape 2 11\n";

// A fresh directory that is the working directory while the object lives.
class ScratchDirectory {
public:
  explicit ScratchDirectory(std::string const& name)
    : previous_{std::filesystem::current_path()}
    , dir_{std::filesystem::temp_directory_path() / (name + "." + std::to_string(::getpid()))}
  {
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
  }
  ~ScratchDirectory()
  {
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  ScratchDirectory(ScratchDirectory const&) = delete;
  ScratchDirectory& operator=(ScratchDirectory const&) = delete;

  std::filesystem::path const& path() const { return dir_; }
  void write(std::string const& name, std::string const& text) const
  {
    std::filesystem::create_directories((dir_ / name).parent_path());
    std::ofstream(dir_ / name) << text;
  }

private:
  std::filesystem::path previous_;
  std::filesystem::path dir_;
};

// Sets or unsets an environment variable, and restores it at the end.
class ScopedEnv {
public:
  ScopedEnv(std::string name, char const* value) : name_{std::move(name)}
  {
    if (char const* old = std::getenv(name_.c_str())) {
      old_ = old;
    }
    if (value != nullptr) {
      ::setenv(name_.c_str(), value, 1);
    }
    else {
      ::unsetenv(name_.c_str());
    }
  }
  ~ScopedEnv()
  {
    if (old_) {
      ::setenv(name_.c_str(), old_->c_str(), 1);
    }
    else {
      ::unsetenv(name_.c_str());
    }
  }
  ScopedEnv(ScopedEnv const&) = delete;
  ScopedEnv& operator=(ScopedEnv const&) = delete;

private:
  std::string name_;
  std::optional<std::string> old_;
};

// What a stream received while the object lived.
class CapturedStream {
public:
  explicit CapturedStream(std::ostream& os) : os_{os}, old_{os.rdbuf(text_.rdbuf())} {}
  ~CapturedStream() { os_.rdbuf(old_); }
  CapturedStream(CapturedStream const&) = delete;
  CapturedStream& operator=(CapturedStream const&) = delete;
  std::string text() const { return text_.str(); }

private:
  std::ostream& os_;
  std::ostringstream text_;
  std::streambuf* old_;
};

inline std::vector<std::string> linesOf(std::string const& text)
{
  std::vector<std::string> lines;
  std::istringstream in{text};
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

inline std::string readFile(std::filesystem::path const& path)
{
  std::ifstream in{path};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The settings of a table-code module that reads `table` from a file.
inline std::string fileSource(std::string const& table, std::string const& more = {})
{
  return "use_db_for_table: false table_file: \"" + table + "\" " + more;
}

// ---------------------------------------------------------------------------
// Jobs over simulated data. The simulation is a function of the settings and
// the event number, so a later job can simulate the raw data again and
// compare them with what it decompressed.

inline constexpr char const* simulatorSettings = "channels: 2 V1720_samples: 200 V1724_samples: 200";

// raw_<run>.events for each run, two events each, numbered on from run to
// run so that every event's data differ. Returns the file names.
inline std::vector<std::string> simulateRuns(art::test::JobRunner const& runner, std::vector<unsigned> const& runs)
{
  std::vector<std::string> files;
  unsigned first_event = 1;
  for (unsigned const run : runs) {
    std::string const file = "raw_" + std::to_string(run) + ".events";
    auto const r = runner.run("process_name: DAQ\n"
                              "source: { module_type: EmptyEvent maxEvents: 2 firstRun: " + std::to_string(run) +
                              " firstEvent: " + std::to_string(first_event) + " }\n"
                              "physics: { producers: { daq: { module_type: WaveformSimulator " +
                              simulatorSettings + " } } simulate: [ daq ] save: [ out ] }\n"
                              "outputs: { out: { module_type: EventFileOutput fileName: \"" + file + "\" } }\n");
    if (r.exitStatus != 0) {
      throw std::runtime_error("simulating run " + std::to_string(run) + " failed: " + r.err);
    }
    first_event += 2;
    files.push_back(file);
  }
  return files;
}

// Runs make-code-table in the job directory; throws when it fails.
inline void makeCodeTable(art::test::JobRunner const& runner, std::vector<std::string> args,
                          std::vector<std::string> const& files)
{
  args.insert(args.end(), files.begin(), files.end());
  auto const r = runner.runProgram("make-code-table", args);
  if (r.exitStatus != 0) {
    throw std::runtime_error("make-code-table failed: " + r.err);
  }
}

// What a decompression job of fcl/table gains to prove itself: the raw data
// simulated again under "daq" and compared with what it expanded.
inline std::string const compareWithSimulation =
  std::string{"physics.producers.daq: { module_type: WaveformSimulator "} + simulatorSettings + " }\n" +
  "physics.resimulate: [ daq ]\n"
  "physics.analyzers: {\n"
  "  cmp20: { module_type: FragmentCompare reference: \"daq:V1720\" candidate: \"decompressV1720:V1720\" }\n"
  "  cmp24: { module_type: FragmentCompare reference: \"daq:V1724\" candidate: \"decompressV1724:V1724\" }\n"
  "}\n"
  "physics.compare: [ cmp20, cmp24 ]\n";

// FragmentCompare's closing lines for `events` events of two V1720 boards
// and one V1724 board.
inline void expectAllAgree(art::test::JobResult const& r, unsigned events)
{
  std::string const e = std::to_string(events);
  for (std::string const& line : {"daq:V1720 and decompressV1720:V1720 agree in " + e + " events, " +
                                    std::to_string(2 * events) + " fragments",
                                  "daq:V1724 and decompressV1724:V1724 agree in " + e + " events, " + e +
                                    " fragments"}) {
    EXPECT_NE(r.err.find(line), std::string::npos) << line << " not in\n" << r.err;
  }
}

// The text of a job that includes the job file `name` of fcl/table, then
// the settings that follow.
inline std::string tableJob(std::string const& name, std::string const& settings)
{
  return "#include \"" QUARLEN_SOURCE_DIR "/fcl/table/" + name + "\"\n" + settings;
}

}  // namespace kt30::test

#endif
