/*
 * Times the compressor and decompressor modules by running framework jobs in this process over the
 * coded records. measureModules picks the module pairs whose bare codec ran without error, wraps
 * the records as fragments, writes the trained tables into a temporary working directory and
 * publishes the events through setFeed. For each pair it then builds a job configuration, runs it
 * for one or more trials and reads the two modules' seconds from the job's printed summary. The
 * events and the directory must outlast the jobs, which reach them through a global pointer and
 * relative paths.
 */
#include "ModuleRows.h"

#include "LibraryCodecs.h"
#include "ModuleFeed.h"
#include "Targets.h"

#include "Compression/SymTable.h"
#include "Data/V172xFragment.h"
#include "art/Framework/Art/EventProcessor.h"
#include "fhiclcpp/make_ParameterSet.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace quarlen::bench {
namespace {

namespace fs = std::filesystem;

// A digitizer fragment holding one record: the four-word board header, then
// the samples. Records of an odd number of samples don't fill whole header
// words and are left out.
artdaq::Fragment digitizerFragment(Record const& r, std::size_t id) {
  kt30::V172xFragment::Header h{};
  // Counted in 32-bit words, two samples to a word: 8192 samples and the four header words give
  // 4100. The mask keeps the value within 28 bits.
  h.event_size = static_cast<std::uint32_t>(kt30::V172xFragment::Header::size_words + r.size() / 2) & 0xFFFFFFF;
  h.channel_mask = 0xFF;
  h.board_id = static_cast<std::uint32_t>(id) & 31;
  h.event_counter = static_cast<std::uint32_t>(id) & 0xFFFFFF;
  std::size_t const bytes = sizeof h + 2 * r.size();
  // Zero-filled and rounded up to whole words, so padding after the last sample has a fixed value.
  std::vector<artdaq::RawDataType> words((bytes + sizeof(artdaq::RawDataType) - 1) / sizeof(artdaq::RawDataType), 0);
  std::memcpy(words.data(), &h, sizeof h);
  std::memcpy(reinterpret_cast<unsigned char*>(words.data()) + sizeof h, r.data(), 2 * r.size());
  return *artdaq::Fragment::dataFrag(id, static_cast<artdaq::Fragment::fragment_id_t>(id & 31), words.data(),
                                     words.size(), artdaq::Fragment::InvalidTimestamp);
}

struct Feed {
  std::vector<FeedEvent> events;
  std::size_t samples = 0;  // per pass over the events
};

// Opens a new event whenever the last one holds two fragments, so five usable records give events
// of 2, 2 and 1. Skipped records use up no id and aren't counted in `samples`, which keeps the
// speeds tied to what is really fed.
Feed makeFeed(DataSet const& set) {
  constexpr std::size_t kFragmentsPerEvent = 2;
  Feed feed;
  std::size_t id = 0;
  for (Record const& r : set.coded) {
    if (r.size() % 2 != 0) continue;
    if (feed.events.empty() || feed.events.back().size() == kFragmentsPerEvent) feed.events.emplace_back();
    feed.events.back().push_back(digitizerFragment(r, id++));
    feed.samples += r.size();
  }
  return feed;
}

// What runs a codec's modules.
struct ModulePair {
  // Must equal the bare codec's name, by which measureModules looks up its result.
  std::string codec;
  std::string compress;  // the modules' settings, without labels
  std::string expand;
};

// The modules' instance name: the board model of the ADC width, as the
// compressors know them; empty when there is none.
std::string instanceFor(unsigned bits) { return bits == 12 ? "V1720" : bits == 14 ? "V1724" : ""; }

std::vector<ModulePair> modulePairs(unsigned bits) {
  // Ends just before the file name, which each use appends in quotes. Those names must match the
  // files measureModules writes.
  std::string const table_file = " use_db_for_table: false table_file_path: \".\" table_file: ";
  std::vector<ModulePair> pairs;
  if (!instanceFor(bits).empty())
    pairs.push_back({kTableCodec, "module_type: KT30Compression use_diffs: false" + table_file + "\"plain.table\"",
                     "module_type: KT30Decompression" + table_file + "\"plain.table\""});
  pairs.push_back({kTableDiffsCodec, "module_type: KT30Compression use_diffs: true" + table_file + "\"diffs.table\"",
                   "module_type: KT30Decompression" + table_file + "\"diffs.table\""});
  for (char const* family : {kPodCodec, "subexp0", "subexp1"})
    pairs.push_back({family, std::string("module_type: KT30ExpCompress algorithm: ") + family,
                     "module_type: KT30ExpDecomp"});
  return pairs;
}

// One instance name links the chain: the three producers get it as a setting, and the comparer's
// `rebuilt` tag joins it to the label, e.g. "expand:V1720".
std::string jobText(ModulePair const& m, std::string const& instance, unsigned long long events) {
  std::ostringstream fcl;
  std::string const inst = " instance_name: \"" + instance + "\"";
  fcl << "process_name: BENCH\n"
      << "services: { message: { threshold: \"Error\" } }\n"
      << "source: { module_type: EmptyEvent maxEvents: " << events << " }\n"
      << "physics: {\n"
      << "  producers: {\n"
      << "    feed: { module_type: BenchFragmentFeed" << inst << " }\n"
      << "    compress: { " << m.compress << inst << " raw_label: \"feed\" }\n"
      << "    expand: { " << m.expand << inst << " compressed_label: \"compress\" }\n"
      << "  }\n"
      << "  analyzers: { compare: { module_type: BenchFragmentCompare rebuilt: \"expand:" << instance << "\" } }\n"
      << "  t: [ feed, compress, expand ]\n"
      << "  e: [ compare ]\n"
      << "}\n";
  return fcl.str();
}

// The seconds the framework gave module `label` in a job's summary.
double moduleSeconds(std::string const& summary, std::string const& label) {
  std::istringstream in(summary);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string tag, name;
    words >> tag >> name;
    // Takes the first line that starts with TimeReport and the label, and returns its last column:
    // "TimeReport compress 0.2 0.5" gives 0.5.
    if (tag != "TimeReport" || name != label) continue;
    std::string last;
    for (std::string w; words >> w;) last = w;
    return std::stod(last);
  }
  throw std::runtime_error("the job's summary gives no time for module '" + label + "'");
}

// Works in a directory of its own, which holds the table files and whatever
// the modules write, and is removed afterwards.
class JobDirectory {
public:
  JobDirectory() : previous_(fs::current_path()) {
    std::string pattern = (fs::temp_directory_path() / "bench-compression-modules-XXXXXX").string();
    // mkdtemp replaces the X's in the string's own buffer, so `pattern` holds the real path
    // afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a directory for the module jobs");
    dir_ = pattern;
    // The working directory belongs to the whole process: while this object lives, relative paths
    // used anywhere in it resolve here.
    fs::current_path(dir_);
  }
  ~JobDirectory() {
    std::error_code ignored;
    // Steps out of the directory before removing it. The error_code overloads keep filesystem
    // errors from being thrown out of the destructor.
    fs::current_path(previous_, ignored);
    fs::remove_all(dir_, ignored);
  }
  // A copy's destructor would remove the directory while the original still works in it.
  JobDirectory(JobDirectory const&) = delete;
  JobDirectory& operator=(JobDirectory const&) = delete;

private:
  fs::path previous_;
  fs::path dir_;
};

// The result points into `results` and holds only while that vector is unchanged; it is null when
// no row has the name.
CodecResult const* find(std::vector<CodecResult> const& results, std::string const& name) {
  auto it = std::find_if(results.begin(), results.end(), [&](CodecResult const& r) { return r.codec == name; });
  return it == results.end() ? nullptr : &*it;
}

}  // namespace

std::string moduleRowName(std::string const& codec) { return codec + " module"; }

std::vector<CodecResult> measureModules(DataSet const& set, unsigned max_code_length,
                                        std::vector<CodecResult> const& bare, TimingPolicy const& policy,
                                        std::function<void(std::string const&)> const& starting) {
  std::vector<ModulePair> pairs;
  for (ModulePair const& m : modulePairs(set.sample_bits)) {
    CodecResult const* b = find(bare, m.codec);
    // The bare result supplies the bits per sample and the speeds the pass count is based on, so a
    // codec that wasn't measured or threw gets no module row.
    if (b && b->error.empty()) pairs.push_back(m);
  }
  std::vector<CodecResult> rows;
  if (pairs.empty()) return rows;
  Feed const feed = makeFeed(set);
  if (feed.events.empty()) return rows;
  // Widths without a board model borrow V1724; modulePairs has already left out the plain table
  // for them.
  std::string const instance = instanceFor(set.sample_bits).empty() ? "V1724" : instanceFor(set.sample_bits);

  // Must come before the tables are written, as their relative names land in the current
  // directory.
  JobDirectory const here;
  kt30::writeTable("plain.table", trainTable(set.training, false, max_code_length));
  kt30::writeTable("diffs.table", trainTable(set.training, true, max_code_length));
  setFeed(&feed.events);
  double const pass_mb = 2.0 * static_cast<double>(feed.samples) / 1e6;
  for (ModulePair const& m : pairs) {
    CodecResult const& b = *find(bare, m.codec);
    CodecResult row;
    row.codec = moduleRowName(m.codec);
    starting(row.codec);
    row.bits_per_sample = b.bits_per_sample;
    try {
      // Enough passes for min_seconds at the bare coder's slower speed.
      double const slower = std::max(1.0, std::min(b.encode_mb_per_s, b.decode_mb_per_s));
      // With 0.5 s, 200 MB/s and 8 MB a pass, 12.5 rounds up to 13 passes. The floor of 1 MB/s on
      // the speed covers a bare result of 0.
      unsigned long long const passes =
        std::max(1ull, static_cast<unsigned long long>(std::ceil(policy.min_seconds * slower / pass_mb)));
      auto const job = fhicl::make_ParameterSet_from_string(jobText(m, instance, passes * feed.events.size()));
      double compress = 0, expand = 0;
      bool lossless = true;
      auto const start = std::chrono::steady_clock::now();
      for (int trial = 0; trial < std::max(1, policy.trials); ++trial) {
        // The first trial runs whatever the budget, and time is checked only between trials, so a
        // long trial can overrun it.
        if (trial > 0 &&
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > policy.budget_seconds)
          break;
        resetMismatches();
        std::ostringstream summary;
        {
          // The inner scope destroys the processor before the summary and the mismatch count are
          // read, so whatever it adds while shutting down is included.
          art::EventProcessor processor{job};
          processor.runToCompletion(summary);
        }
        // One mismatch in any trial marks the whole row, even if the best times come from other
        // trials.
        lossless = lossless && mismatches() == 0;
        double const c = moduleSeconds(summary.str(), "compress"), e = moduleSeconds(summary.str(), "expand");
        // Each module keeps its own fastest trial, so the two times may come from different ones.
        compress = trial == 0 ? c : std::min(compress, c);
        expand = trial == 0 ? e : std::min(expand, e);
      }
      double const mb = pass_mb * static_cast<double>(passes);
      row.encode_mb_per_s = compress > 0 ? mb / compress : 0;
      row.decode_mb_per_s = expand > 0 ? mb / expand : 0;
      row.lossless = lossless;
    } catch (std::exception const& e) {
      // The speeds are set only after the last trial, so a failed row keeps them at 0, and the
      // loop goes on to the next pair.
      row.lossless = false;
      row.error = e.what();
    }
    rows.push_back(std::move(row));
  }
  // `feed` is destroyed on return, so the global pointer to its events must be cleared first.
  setFeed(nullptr);
  return rows;
}

}  // namespace quarlen::bench
