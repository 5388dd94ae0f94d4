// KT30ExpCompress: entry functions and settings of the built plug-in, the
// generated table file, and in jobs the products, performance lines,
// statistics messages, bins files and refusals.

#include "KT30CompressionTestSupport.h"
#include "KT30EventCheckTestSupport.h"
#include "KT30ExpTestSupport.h"

#include "Compression/StatsKeeper.h"
#include "Compression/SymTable.h"
#include "tools/WaveformSimulator/WaveformModel.h"

#include "art/Testing/JobRunner.h"
#include "fhiclcpp/exception.h"
#include "fhiclcpp/make_ParameterSet.h"
#include "messagefacility/MessageLogger/MessageCapture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using kt30::test::expectedCodeWords;
using kt30::test::filesIn;
using kt30::test::linesStartingWith;
using kt30::test::PluginLibrary;
using kt30::test::ScopedWorkingDirectory;

PluginLibrary const& compressLibrary()
{
  static PluginLibrary const library{"quarlen_ArtModules_KT30ExpCompress_module"};
  return library;
}

fhicl::ParameterSet settings(std::string const& keys)
{
  return fhicl::make_ParameterSet_from_string("module_type: KT30ExpCompress " + keys);
}

TEST(KT30ExpCompressPlugin, ReportsAProducerOfLegacyThreadingWithoutConfigurationDescription)
{
  kt30::test::expectLegacyModuleEntryPoints(compressLibrary(), art::ModuleType::producer,
                                            "KT30ExpCompress_module.cc");
  EXPECT_EQ(static_cast<int>(compressLibrary().moduleType()), 1);
  EXPECT_EQ(compressLibrary().allowedConfiguration("KT30ExpCompress"), nullptr);
}

// Every key is read before the algorithm name is examined, and a bad name is
// refused before the table file is written: a failed construction leaves the
// working directory empty.
TEST(KT30ExpCompressPlugin, BadSettingsAreRefusedInKeyOrderAndWriteNoTableFile)
{
  struct Case {
    char const* keys;
    char const* category;  // fhicl's, or "runtime_error"
    char const* text;      // the key named, or the whole message
  };
  Case const cases[] = {
    {"instance_name: V1720", "cant_find", "module_label"},
    {"module_label: c algorithm: bogus", "cant_find", "instance_name"},
    {"module_label: c instance_name: V1720 algorithm: bogus bias: -1", "type_mismatch", "bias"},
    {"module_label: c instance_name: V1720 bias: 4294967296", "type_mismatch", "bias"},
    {"module_label: c instance_name: V1720 algorithm: bogus want_bins: maybe", "type_mismatch", "want_bins"},
    {"module_label: c instance_name: V1720 algorithm: bogus perf_print: 2", "type_mismatch", "perf_print"},
    {"module_label: c instance_name: V1720 algorithm: [ pod ]", "type_mismatch", "algorithm"},
    {"module_label: c instance_name: V1720 algorithm: POD", "runtime_error", "valid algos are pod, subexp0, subexp1"},
    {"module_label: c instance_name: V1720 algorithm: Subexp0", "runtime_error", "valid algos are pod, subexp0, subexp1"},
    {"module_label: c instance_name: V1724 algorithm: subexp2", "runtime_error", "valid algos are pod, subexp0, subexp1"},
    {"module_label: c instance_name: V1720 algorithm: \"pod \"", "runtime_error", "valid algos are pod, subexp0, subexp1"},
    {"module_label: c instance_name: V1720 algorithm: \"\"", "runtime_error", "valid algos are pod, subexp0, subexp1"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.keys);
    art::test::JobRunner runner;
    ScopedWorkingDirectory const here{runner.dir()};
    try {
      compressLibrary().makeModule(settings(c.keys));
      ADD_FAILURE() << "the module was made";
    }
    catch (fhicl::exception const& e) {
      EXPECT_EQ(e.category(), c.category);
      EXPECT_NE(std::string{e.what()}.find(c.text), std::string::npos) << e.what();
    }
    catch (std::runtime_error const& e) {
      EXPECT_EQ(std::string{"runtime_error"}, c.category) << e.what();
      EXPECT_EQ(std::string{e.what()}, c.text);
    }
    EXPECT_EQ(filesIn(runner.dir()), std::vector<std::string>{});
  }
}

// The table of each algorithm is written at construction, under the
// algorithm's name, and reads back as the 50 codes of its code function.
TEST(KT30ExpCompressPlugin, WritesTheGeneratedTableOfItsAlgorithmAtConstruction)
{
  struct Case {
    char const* keys;
    char const* algorithm;
  };
  Case const cases[] = {
    {"", "pod"},
    {"algorithm: pod", "pod"},
    {"algorithm: subexp0", "subexp0"},
    {"algorithm: subexp1", "subexp1"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.keys);
    art::test::JobRunner runner;
    ScopedWorkingDirectory const here{runner.dir()};
    auto const module = compressLibrary().makeModule(settings(std::string{"module_label: c instance_name: V1720 "} + c.keys));
    ASSERT_NE(module, nullptr);

    std::string const file = std::string{c.algorithm} + "_temp_out_exp_table.txt";
    EXPECT_EQ(filesIn(runner.dir()), std::vector<std::string>{file});
    kt30::SymTable read;
    kt30::readTable(runner.path(file).string(), read, 50);
    kt30::SymTable generated;
    kt30::generateTable(kt30::test::codeFunction(c.algorithm), generated, 50);
    EXPECT_EQ(read.size(), 50u);
    EXPECT_EQ(read, generated);
  }
}

// The module driven directly, so that the message text, the process id in
// the bins file name and the number format of standard output can be seen
// as the module made them.
class DrivenCompressor : public ::testing::Test {
protected:
  art::test::JobRunner runner;
  ScopedWorkingDirectory here{runner.dir()};
  kt30::test::Module module{compressLibrary(), "KT30ExpCompress", "exp", "instance_name: V1720 want_bins: true perf_print: true"};

  // One event of two V1720 fragments; returns the product's code words per fragment.
  std::vector<std::size_t> produceOneEvent(art::EventNumber_t event)
  {
    art::EventPrincipal ep{art::EventID{1, 0, event}};
    kt30::test::putFragments(ep, "V1720",
                             {kt30::test::digitizerFragment(0, 0, event, kt30::test::ramp(40)),
                              kt30::test::digitizerFragment(1, 1, event, std::vector<std::uint16_t>(300, 2000))});
    module.produce(ep);
    auto const* product = kt30::test::productOf<kt30::CompressedV172x>(ep, "exp", "V1720");
    EXPECT_NE(product, nullptr);
    std::vector<std::size_t> words;
    for (std::size_t i = 0; product != nullptr && i != product->size(); ++i) {
      words.push_back(product->fragment(i).size());
    }
    return words;
  }

  std::string statsMessageOfRunEnd(art::RunNumber_t run)
  {
    mf::ScopedCapture capture;
    module.endRun(run);
    auto const messages = capture.messages();
    EXPECT_EQ(messages.size(), 1u);
    if (messages.empty()) {
      return {};
    }
    EXPECT_EQ(messages[0].severity, mf::Severity::Info);
    EXPECT_EQ(messages[0].category, "STATS");
    return messages[0].text;
  }
};

// Before any fragment: mean 0 and standard deviation 0 (0 over 2^64 - 1),
// 200 zero bins. Then each ratio is the code words over the payload words.
TEST_F(DrivenCompressor, RunEndsGiveTheStatisticsTextAndBinsFileOfThisProcess)
{
  std::string const pid = std::to_string(::getpid());
  EXPECT_EQ(statsMessageOfRunEnd(7), "mean=0, std=0\n");
  std::string zeros;
  for (int i = 0; i != 200; ++i) {
    zeros += "0\n";
  }
  EXPECT_EQ(runner.readFile("bins_" + pid + "_7.txt"), zeros);

  std::vector<std::size_t> const words = [&] {
    kt30::test::CapturedStream out{std::cout};
    return produceOneEvent(1);
  }();
  ASSERT_EQ(words.size(), 2u);
  kt30::StatsKeeper expected;
  expected.put(12, words[0]);  // the payloads in 64-bit words: header and 40 samples,
  expected.put(77, words[1]);  // header and 300 samples
  std::ostringstream text;
  text << expected;
  EXPECT_EQ(statsMessageOfRunEnd(8), text.str());
  std::ostringstream bins;
  for (std::uint64_t const n : expected.bins()) {
    bins << n << "\n";
  }
  EXPECT_EQ(runner.readFile("bins_" + pid + "_8.txt"), bins.str());
}

// The ratios follow whatever number format standard output has.
TEST_F(DrivenCompressor, PerformanceLinesKeepTheNumberFormatOfStandardOutput)
{
  std::vector<std::size_t> words;
  std::string printed;
  {
    kt30::test::CapturedStream out{std::cout};
    std::ios saved{nullptr};
    saved.copyfmt(std::cout);
    std::cout << std::scientific << std::setprecision(2);
    words = produceOneEvent(9);
    std::cout.copyfmt(saved);
    printed = out.text();
  }
  ASSERT_EQ(words.size(), 2u);
  std::ostringstream expected;
  expected << std::scientific << std::setprecision(2);
  for (std::size_t i = 0; i != 2; ++i) {
    double const payload = i == 0 ? 12.0 : 77.0;
    double const code = static_cast<double>(words[i]);
    expected << "ExpCompress exp V1720 daq pod 9 " << i << ' ' << payload / code << ' ' << code / payload << " \n";
  }
  EXPECT_EQ(printed, expected.str());
}

// ---------------------------------------------------------------------------
// Jobs. Handcrafted records come from the test producer
// KT30EventCheckFragmentMaker (label "maker"), simulated ones from the
// WaveformSimulator (label "daq").

std::string job(std::string const& source, std::string const& producers, std::string const& path,
                std::string const& analyzers = "", std::string const& endPath = "")
{
  return "process_name: ExpCompressTest\n"
         "source: " + source + "\n"
         "physics: {\n"
         "  producers: {\n" + producers + "  }\n"
         "  analyzers: {\n" + analyzers + "  }\n"
         "  p1: [ " + path + " ]\n" +
         (endPath.empty() ? "" : "  e1: [ " + endPath + " ]\n") +
         "}\n";
}

std::string const handcrafted = R"(
  maker: {
    module_type: KT30EventCheckFragmentMaker
    collections: [
      { instance: "V1720" fragments: [ { samples: [ 0, 4095, 17, 17, 17, 2048 ] }, { adc_values: 0 } ] },
      { instance: "V1724" fragments: [ { samples: [ 16383, 0, 1, 2 ] } ] },
      { instance: "V1495" fragments: [ { samples: [ 65535, 1, 2, 3, 4, 5, 6, 7 ] }, { samples: [ 9, 9 ] } ] }
    ]
  }
)";

// Width from the instance name (0 for any other), algorithm and bias as
// configured, one entry per fragment in collection order, and every code
// trimmed to the words that hold its bits.
TEST(KT30ExpCompressJob, ProductsRecordWidthAlgorithmAndBiasWithTrimmedCodes)
{
  art::test::JobRunner runner;
  std::string const producers = handcrafted + R"(
    pod:  { module_type: KT30ExpCompress raw_label: maker instance_name: "V1720" }
    sub0: { module_type: KT30ExpCompress raw_label: maker instance_name: "V1724" algorithm: "subexp0" bias: 5 }
    sub1: { module_type: KT30ExpCompress raw_label: maker instance_name: "V1495" algorithm: "subexp1" bias: 4000000 }
  )";
  std::string const print =
    "print: { module_type: KT30ExpCompressTestProductPrinter products: [ \"pod:V1720\", \"sub0:V1724\", \"sub1:V1495\" ] }\n";
  auto const r = runner.run(job("{ module_type: EmptyEvent maxEvents: 2 }", producers, "maker, pod, sub0, sub1", print, "print"));
  ASSERT_EQ(r.exitStatus, 0) << r.err;

  std::vector<std::string> const expected_products = {
    "product pod:V1720 event 1 width 12 algo 1 bias 0 fragments 2",
    "product sub0:V1724 event 1 width 14 algo 2 bias 5 fragments 1",
    "product sub1:V1495 event 1 width 0 algo 3 bias 4000000 fragments 2",
    "product pod:V1720 event 2 width 12 algo 1 bias 0 fragments 2",
    "product sub0:V1724 event 2 width 14 algo 2 bias 5 fragments 1",
    "product sub1:V1495 event 2 width 0 algo 3 bias 4000000 fragments 2",
  };
  EXPECT_EQ(linesStartingWith(r.out, "product "), expected_products) << r.out;

  auto const fragments = linesStartingWith(r.out, "fragment ");
  EXPECT_EQ(fragments.size(), 10u) << r.out;
  for (std::string const& line : fragments) {
    std::istringstream fields{line};
    std::string word;
    std::size_t index, bits, words, metadata;
    fields >> word >> index >> word >> bits >> word >> words >> word >> metadata;
    ASSERT_TRUE(fields) << line;
    EXPECT_GE(bits, 64u) << line;
    EXPECT_EQ(words, (bits + 63) / 64) << line;
    EXPECT_EQ(metadata, 0u) << line;
  }
}

// The simulation the statistics tests use, small enough to stay quick.
std::string const small_simulation = "channels: 2 V1720_samples: 200 V1724_samples: 300 seed: 11";

kt30::WaveformModel smallModel()
{
  kt30::WaveformSettings s;
  s.channels = 2;
  s.V1720_samples = 200;
  s.V1724_samples = 300;
  s.seed = 11;
  return kt30::WaveformModel{s};
}

std::string ratioText(double value)
{
  std::ostringstream os;
  os << value;
  return os.str();
}

// One line per coded fragment, in the order modules, events and fragments
// are visited, with both ratios in the default number format.
TEST(KT30ExpCompressJob, PerformanceLinesGoToStandardOutputCharacterForCharacter)
{
  art::test::JobRunner runner;
  std::string const producers = "daq: { module_type: WaveformSimulator " + small_simulation + " }\n" + R"(
    pod1720: { module_type: KT30ExpCompress instance_name: "V1720" perf_print: true }
    quiet:   { module_type: KT30ExpCompress instance_name: "V1720" }
    sub1724: { module_type: KT30ExpCompress raw_label: "daq" instance_name: "V1724" algorithm: "subexp1" perf_print: true }
  )";
  auto const r = runner.run(job("{ module_type: EmptyEvent maxEvents: 2 firstEvent: 5 }", producers,
                                "daq, pod1720, quiet, sub1724"));
  ASSERT_EQ(r.exitStatus, 0) << r.err;

  struct Module {
    char const* label;
    kt30::BoardModel board;
    char const* instance;
    char const* algorithm;
  };
  Module const modules[] = {{"pod1720", kt30::BoardModel::V1720, "V1720", "pod"},
                            {"sub1724", kt30::BoardModel::V1724, "V1724", "subexp1"}};
  auto const model = smallModel();
  std::vector<std::string> expected;
  for (std::uint64_t event : {5, 6}) {
    for (Module const& m : modules) {
      auto const frags = model.makeDigitizerFragments(m.board, event);
      for (std::size_t i = 0; i != frags.size(); ++i) {
        double const payload = static_cast<double>(frags[i].dataSize());
        double const words = static_cast<double>(expectedCodeWords(m.algorithm, frags[i]));
        expected.push_back(std::string{"ExpCompress "} + m.label + " " + m.instance + " daq " + m.algorithm + " " +
                           std::to_string(event) + " " + std::to_string(i) + " " + ratioText(payload / words) + " " +
                           ratioText(words / payload) + " ");
      }
    }
  }
  EXPECT_EQ(linesStartingWith(r.out, "ExpCompress "), expected) << r.out;
  EXPECT_EQ(filesIn(runner.dir()), (std::vector<std::string>{"job.fcl", "pod_temp_out_exp_table.txt",
                                                             "subexp1_temp_out_exp_table.txt"}));
}

// The statistics since the start of the job: at the end of every run one
// "STATS" message and, with want_bins, one bins file named after the process
// and the run. The simulated data repeat in every run (event numbers start
// again), so the second run's mean is the first's while its standard
// deviation and bins count both runs.
TEST(KT30ExpCompressJob, EveryRunEndLogsAndWritesTheStatisticsOfTheWholeJob)
{
  art::test::JobRunner runner;
  std::string const producers = "daq: { module_type: WaveformSimulator " + small_simulation + " }\n" + R"(
    pod1720: { module_type: KT30ExpCompress instance_name: "V1720" want_bins: true }
  )";
  auto const r = runner.run(job("{ module_type: EmptyEvent maxEvents: 6 numberEventsInRun: 3 firstRun: 4 }",
                                producers, "daq, pod1720"));
  ASSERT_EQ(r.exitStatus, 0) << r.err;

  auto const model = smallModel();
  kt30::StatsKeeper keeper;
  std::vector<std::string> expected_messages;
  std::vector<std::vector<std::uint64_t>> expected_bins;
  for (int run = 0; run != 2; ++run) {
    for (std::uint64_t event = 1; event <= 3; ++event) {
      for (auto const& f : model.makeDigitizerFragments(kt30::BoardModel::V1720, event)) {
        keeper.put(f.dataSize(), expectedCodeWords("pod", f));
      }
    }
    std::ostringstream text;
    text << keeper;
    // The header names the module and the run whose end it is.
    expected_messages.push_back("%MSG-i STATS:  KT30ExpCompress:pod1720 endRun run: " + std::to_string(4 + run) +
                                "\n" + text.str() + "%MSG\n");
    expected_bins.push_back(keeper.bins());
  }
  std::vector<std::string> messages;
  for (auto at = r.err.find("%MSG-i STATS:"); at != std::string::npos; at = r.err.find("%MSG-i STATS:", at + 1)) {
    auto const end = r.err.find("\n%MSG\n", at);
    ASSERT_NE(end, std::string::npos) << r.err;
    messages.push_back(r.err.substr(at, end + 6 - at));
  }
  EXPECT_EQ(messages, expected_messages) << r.err;
  EXPECT_NE(expected_messages[0], expected_messages[1]);

  std::vector<std::string> bins_files;
  for (std::string const& name : filesIn(runner.dir())) {
    if (name.rfind("bins_", 0) == 0) {
      bins_files.push_back(name);
    }
  }
  ASSERT_EQ(bins_files.size(), 2u) << ::testing::PrintToString(filesIn(runner.dir()));
  // bins_<pid>_4.txt and bins_<pid>_5.txt, the same pid.
  std::string const pid = bins_files[0].substr(5, bins_files[0].size() - 5 - 6);
  ASSERT_FALSE(pid.empty());
  EXPECT_EQ(pid.find_first_not_of("0123456789"), std::string::npos) << pid;
  EXPECT_EQ(bins_files, (std::vector<std::string>{"bins_" + pid + "_4.txt", "bins_" + pid + "_5.txt"}));
  for (std::size_t run = 0; run != 2; ++run) {
    std::ifstream in{runner.path(bins_files[run])};
    std::vector<std::uint64_t> counts;
    for (std::uint64_t n; in >> n;) {
      counts.push_back(n);
    }
    EXPECT_EQ(counts, expected_bins[run]) << bins_files[run];
    std::string const text = runner.readFile(bins_files[run]);
    EXPECT_EQ(kt30::test::occurrences(text, "\n"), 200u);
  }
}

// A collection the compressor cannot code ends the event's call with an
// exception and puts nothing. A record that does not fit its payload is
// refused before a sample is read, naming the event and the fragment.
TEST(KT30ExpCompressJob, AMissingOrMalformedCollectionFailsTheJobNamingTheEventAndFragment)
{
  struct Case {
    char const* what;
    char const* fragment;  // the second fragment of the maker's V1720 collection
    char const* raw_label;
    std::vector<std::string> texts;
  };
  std::vector<Case> const cases = {
    {"no such collection", "{ samples: [ 1, 2 ] }", "nothing", {"ProductNotFound", "nothing", "V1720"}},
    {"event_size past the payload", "{ samples: [ 1, 2 ] event_size: 7 }", "maker",
     {"KT30ExpCompress: run 1, subrun 0, event 3: fragment 1 ", "event_size reaches past the end of the payload",
      "event_size 7 words, payload 24 bytes"}},
    {"event_size below the header", "{ samples: [ 1, 2 ] event_size: 3 }", "maker",
     {"KT30ExpCompress: run 1, subrun 0, event 3: fragment 1 ", "event_size is smaller than the four-word"}},
    {"payload shorter than the header", "{ samples: [ 1, 2 ] payload_words: 1 }", "maker",
     {"KT30ExpCompress: run 1, subrun 0, event 3: fragment 1 ", "shorter than the four-word digitizer header"}},
    {"a trigger record", "{ record: trigger }", "maker",
     {"KT30ExpCompress: run 1, subrun 0, event 3: fragment 1 ", "event_size is smaller than the four-word"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    art::test::JobRunner runner;
    std::string const producers =
      std::string{"maker: { module_type: KT30EventCheckFragmentMaker collections: [ { instance: \"V1720\" "
                  "fragments: [ { samples: [ 5, 6, 7, 8 ] }, "} + c.fragment + " ] } ] }\n" +
      "pod: { module_type: KT30ExpCompress raw_label: " + c.raw_label + " instance_name: \"V1720\" perf_print: true }\n";
    auto const r = runner.run(job("{ module_type: EmptyEvent maxEvents: 2 firstEvent: 3 }", producers, "maker, pod"));
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    EXPECT_NE(r.err.find("art: job failed in module 'pod' (type 'KT30ExpCompress') in event"), std::string::npos)
      << r.err;
    for (std::string const& text : c.texts) {
      EXPECT_NE(r.err.find(text), std::string::npos) << text << "\n" << r.err;
    }
    // Nothing was coded before the refusal.
    EXPECT_EQ(linesStartingWith(r.out, "ExpCompress "), std::vector<std::string>{}) << r.out;
  }
}

}  // namespace
