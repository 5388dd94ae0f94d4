// CheckSim: entry functions of the built plug-in and the histogram that jobs
// over simulated and handcrafted data leave in the histogram file.

#include "KT30EventCheckTestSupport.h"

#include "art/Testing/JobRunner.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <vector>

namespace {

using kt30::test::collection;
using kt30::test::PluginLibrary;

TEST(CheckSimPlugin, ReportsAnAnalyzerOfLegacyThreadingWithoutConfigurationDescription)
{
  PluginLibrary const library{"quarlen_ArtModules_CheckSim_module"};
  kt30::test::expectLegacyModuleEntryPoints(library, art::ModuleType::analyzer, "CheckSim_module.cc");
  EXPECT_EQ(static_cast<int>(library.moduleType()), 3);
}

// ---------------------------------------------------------------------------
// Jobs, and the histogram they leave in the histogram file.

std::string const histogramFile = "hist.json";

// A job of `events` events whose producers are given as fhicl text and run
// in the order `makePath` lists them (only modules on a path are made), with
// CheckSim under the label "checksim".
std::string checkSimJob(unsigned events, std::string const& producers, bool withHistogramFile = true,
                        std::string const& makePath = "daq")
{
  return "process_name: hist\n"
         "services: { " +
         std::string{withHistogramFile ? "TFileService: { fileName: \"" + histogramFile + "\" }" : ""} +
         " }\n"
         "source: { module_type: EmptyEvent maxEvents: " + std::to_string(events) + " }\n"
         "physics: {\n"
         "  producers: { " + producers + " }\n"
         "  analyzers: { checksim: { module_type: CheckSim } }\n"
         "  make: [ " + makePath + " ]\n"
         "  hist: [ checksim ]\n"
         "  trigger_paths: [ make ]\n"
         "  end_paths: [ hist ]\n"
         "}\n";
}

// One producer "daq" of handcrafted collections, and optionally a second,
// "other", whose fragments CheckSim must never read.
std::string handcrafted(std::string const& daqCollections, std::string const& otherCollections = "")
{
  std::string text = "daq: { module_type: KT30EventCheckFragmentMaker collections: [ " + daqCollections + " ] }";
  if (!otherCollections.empty()) {
    text += " other: { module_type: KT30EventCheckFragmentMaker collections: [ " + otherCollections + " ] }";
  }
  return text;
}

nlohmann::json histogramOf(art::test::JobRunner const& runner)
{
  auto const file = nlohmann::json::parse(runner.readFile(histogramFile));
  return file.at("directories").at("checksim").at("v1724 counts");
}

// Bin contents with under- (index 0) and overflow (index 65537).
std::vector<double> contentsOf(nlohmann::json const& histogram)
{
  return histogram.at("contents").get<std::vector<double>>();
}

TEST(CheckSimJob, HistogramHasOneDoublePrecisionBinPerSixteenBitCode)
{
  art::test::JobRunner runner;
  auto const r = runner.run(checkSimJob(1, handcrafted(collection("V1724", ""))));
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  auto const h = histogramOf(runner);
  EXPECT_EQ(h.at("class"), "TH1D");
  EXPECT_EQ(h.at("title"), "channel counts for v1724");
  EXPECT_EQ(h.at("nbins"), 65536);
  EXPECT_EQ(h.at("xlow"), -0.5);
  EXPECT_EQ(h.at("xhigh"), 65535.5);
  EXPECT_EQ(h.at("entries"), 0.0);
}

// Only "daq"/"V1724" is read: not the V1720 fragments beside it, nor V1724
// fragments under another label. 0 lands in the first bin, 65535 in the last.
TEST(CheckSimJob, FillsEverySampleOfTheRawV1724FragmentsOnly)
{
  art::test::JobRunner runner;
  auto const r = runner.run(checkSimJob(
    2,
    handcrafted(collection("V1724", "{ samples: [0, 65535, 7, 7] }, { samples: [7, 65535] }, { adc_values: 0 }") + ", " +
                  collection("V1720", "{ samples: [1, 2, 3] }"),
                collection("V1724", "{ samples: [9, 9, 9, 9] }")),
    true, "daq, other"));
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  auto const h = histogramOf(runner);
  EXPECT_EQ(h.at("entries"), 12.0);  // six samples per event, two events
  std::vector<double> expected(65538, 0.0);
  expected[1] = 2;      // code 0
  expected[8] = 6;      // code 7
  expected[65536] = 4;  // code 65535
  EXPECT_EQ(contentsOf(h), expected);
}

// Entries equal the V1724 samples that the simulator wrote, and every one
// lies inside the 16-bit range.
TEST(CheckSimJob, EntriesEqualTheSimulatedV1724Samples)
{
  art::test::JobRunner runner;
  constexpr unsigned events = 3, boards = 2, channels = 4, samples = 50;
  auto const r = runner.run(checkSimJob(
    events, "daq: { module_type: WaveformSimulator V1724_boards: " + std::to_string(boards) +
              " channels: " + std::to_string(channels) + " V1724_samples: " + std::to_string(samples) + " }"));
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  auto const h = histogramOf(runner);
  double const expected = events * boards * channels * samples;
  EXPECT_EQ(h.at("entries"), expected);
  auto const contents = contentsOf(h);
  EXPECT_EQ(contents.front(), 0.0);
  EXPECT_EQ(contents.back(), 0.0);
  double sum = 0;
  for (double c : contents) {
    sum += c;
  }
  EXPECT_EQ(sum, expected);
}

// A single-precision bin would stop at 2^24 = 16777216. (The sample count is
// even: an odd one would be padded with a zero sample to fill its word.)
TEST(CheckSimJob, ABinCountsPastTwoToTheTwentyFour)
{
  art::test::JobRunner runner;
  auto const r = runner.run(checkSimJob(1, handcrafted(collection("V1724", "{ adc_values: 16777218 }"))));
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  auto const h = histogramOf(runner);
  EXPECT_EQ(contentsOf(h).at(1), 16777218.0);
}

TEST(CheckSimJob, MissingInputOrServiceOrAMalformedFragmentFailsTheJob)
{
  struct Case {
    char const* what;
    std::string job;
    std::vector<std::string> inError;
  };
  auto const malformed = [](std::string const& fragment) {
    return checkSimJob(1, handcrafted(collection("V1724", "{ adc_values: 2 }, { fragment_id: 7 " + fragment + " }")));
  };
  std::vector<Case> const cases = {
    {"no V1724 collection under daq", checkSimJob(1, handcrafted(collection("V1720", ""), collection("V1724", "")), true, "daq, other"),
     {"ProductNotFound", "daq", "V1724"}},
    {"no histogram file service", checkSimJob(1, handcrafted(collection("V1724", "")), false),
     {"TFileService"}},
    {"payload shorter than the header", malformed("payload_words: 1"),
     {"CheckSim", "event 1", "V1724 fragment 7", "shorter than the four-word digitizer header"}},
    {"event_size below the header", malformed("event_size: 3"),
     {"CheckSim", "event 1", "V1724 fragment 7", "event_size is smaller"}},
    {"event_size past the payload", malformed("adc_values: 4 payload_words: 2"),
     {"CheckSim", "event 1", "V1724 fragment 7", "past the end of the payload"}},
  };
  art::test::JobRunner runner;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    auto const r = runner.run(c.job);
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    for (std::string const& text : c.inError) {
      EXPECT_NE(r.err.find(text), std::string::npos) << "\"" << text << "\" not in: " << r.err;
    }
  }
}

// The histogram job of fcl/check over a file of simulated raw data.
TEST(CheckSimJob, HistogramJobReadsAnEventFile)
{
  art::test::JobRunner runner;
  auto const raw =
    runner.run(kt30::test::simulatedRawFileJob(2, "V1724_boards: 1 channels: 2 V1724_samples: 100", "raw.events"));
  ASSERT_EQ(raw.exitStatus, 0) << raw.err;
  auto const r = runner.runProgram(
    "art", {"-c", QUARLEN_SOURCE_DIR "/fcl/check/checksim.fcl", "-s", "raw.events", "-T", histogramFile});
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(histogramOf(runner).at("entries"), 2.0 * 2 * 100);
}

}  // namespace
