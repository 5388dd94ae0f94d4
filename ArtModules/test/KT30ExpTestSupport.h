#ifndef QUARLEN_ARTMODULES_TEST_KT30EXPTESTSUPPORT_H
#define QUARLEN_ARTMODULES_TEST_KT30EXPTESTSUPPORT_H

// What the tests of KT30ExpCompress and KT30ExpDecomp share: the code a
// compressor makes of a fragment, computed with the compression library
// itself, job texts and readers of a job's output.

#include "Compression/Codes.h"
#include "Compression/ExpEncode.h"
#include "Compression/Properties.h"
#include "Compression/SymTable.h"
#include "Data/V172xFragment.h"

#include "artdaq-core/Data/Fragment.hh"

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace kt30::test {

// The code function of an algorithm name, as the compressor chooses it.
inline Func codeFunction(std::string const& algorithm)
{
  if (algorithm == "subexp0") {
    return subexp<0>;
  }
  if (algorithm == "subexp1") {
    return subexp<1>;
  }
  return pod;
}

// The code words that the compressor of `algorithm` keeps for `frag`.
inline std::size_t expectedCodeWords(std::string const& algorithm, artdaq::Fragment const& frag)
{
  SymTable table;
  generateTable(codeFunction(algorithm), table, 50);
  V172xFragment const view(frag);
  DataVec code(2 * frag.dataSize());
  reg_type const bits = rleAndCompress(0, view.dataBegin(), view.dataEnd(), code, table, 0);
  return static_cast<std::size_t>((bits + 63) / 64);
}

// The lines of `text` that begin with `prefix`, in order.
inline std::vector<std::string> linesStartingWith(std::string const& text, std::string const& prefix)
{
  std::vector<std::string> lines;
  std::istringstream in{text};
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(prefix, 0) == 0) {
      lines.push_back(line);
    }
  }
  return lines;
}

inline std::size_t occurrences(std::string const& text, std::string const& what)
{
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) {
    ++n;
  }
  return n;
}

// The names of the regular files in `dir`, sorted.
inline std::vector<std::string> filesIn(std::filesystem::path const& dir)
{
  std::vector<std::string> names;
  for (auto const& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.is_regular_file()) {
      names.push_back(entry.path().filename().string());
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Makes `dir` the working directory while it lives.
class ScopedWorkingDirectory {
public:
  explicit ScopedWorkingDirectory(std::filesystem::path const& dir) : before_(std::filesystem::current_path())
  {
    std::filesystem::current_path(dir);
  }
  ~ScopedWorkingDirectory() { std::filesystem::current_path(before_); }
  ScopedWorkingDirectory(ScopedWorkingDirectory const&) = delete;
  ScopedWorkingDirectory& operator=(ScopedWorkingDirectory const&) = delete;

private:
  std::filesystem::path before_;
};

// A compressor, its decompressor and the comparison of its output with the
// raw collection, for the raw collection <raw>:<instance>: labels
// c<name>, d<name> and cmp<name>.
struct ExpChain {
  std::string name;
  std::string raw;
  std::string instance;
  std::string algorithm;
  std::string compressorExtra;  // further compressor settings
};

inline std::string compressorTable(ExpChain const& c)
{
  return "c" + c.name + ": { module_type: KT30ExpCompress raw_label: \"" + c.raw + "\" instance_name: \"" +
         c.instance + "\" algorithm: \"" + c.algorithm + "\" " + c.compressorExtra + " }\n";
}

inline std::string decompressorTable(ExpChain const& c)
{
  return "d" + c.name + ": { module_type: KT30ExpDecomp compressed_label: \"c" + c.name +
         "\" instance_name: \"" + c.instance + "\" }\n";
}

inline std::string comparisonTable(ExpChain const& c)
{
  return "cmp" + c.name + ": { module_type: FragmentCompare reference: \"" + c.raw + ":" + c.instance +
         "\" candidate: \"d" + c.name + ":" + c.instance + "\" }\n";
}

// The text FragmentCompare logs for a chain that came back exactly.
inline std::string agreement(ExpChain const& c, unsigned events, unsigned fragments)
{
  return c.raw + ":" + c.instance + " and d" + c.name + ":" + c.instance + " agree in " + std::to_string(events) +
         " events, " + std::to_string(fragments) + " fragments";
}

// A raw-data producer of a job: its label and its settings (fhicl table
// contents).
struct RawProducer {
  std::string label;
  std::string settings;
};

// A job of `source`, the raw-data producers and, for every chain, its
// compressor, decompressor and comparison.
inline std::string roundTripJob(std::string const& source, std::vector<RawProducer> const& raw,
                                std::vector<ExpChain> const& chains)
{
  std::string producers, analyzers, produce, compare;
  auto append = [](std::string& list, std::string const& item) { list += (list.empty() ? "" : ", ") + item; };
  for (RawProducer const& r : raw) {
    producers += r.label + ": { " + r.settings + " }\n";
    append(produce, r.label);
  }
  for (ExpChain const& c : chains) {
    producers += compressorTable(c) + decompressorTable(c);
    analyzers += comparisonTable(c);
    append(produce, "c" + c.name + ", d" + c.name);
    append(compare, "cmp" + c.name);
  }
  return "process_name: RoundTrip\n"
         "source: " + source + "\n"
         "physics: {\n"
         "  producers: {\n" + producers + "  }\n"
         "  analyzers: {\n" + analyzers + "  }\n"
         "  produce: [ " + produce + " ]\n"
         "  compare: [ " + compare + " ]\n"
         "  trigger_paths: [ produce ]\n"
         "  end_paths: [ compare ]\n"
         "}\n";
}

}  // namespace kt30::test

#endif
