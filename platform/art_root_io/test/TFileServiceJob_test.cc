// Real jobs through build/bin/art whose modules make histograms through
// TFileService, and the JSON file they leave.

#include "art/Testing/JobRunner.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

using art::test::JobRunner;

namespace {

  // Ten events; "early" fills 1..10, "late" -4..5.
  std::string histogramJob(std::string const& services, std::string const& lateSettings = "")
  {
    // The settings are spliced in as text: services fills the services table, and lateSettings
    // adds parameters to the late module only. With an empty services string the job configures no
    // service at all.
    return R"(
process_name: HIST
services: { )" + services + R"( }
source: { module_type: EmptyEvent maxEvents: 10 }
physics: {
  analyzers: {
    early: { module_type: TfsTestHistogrammer }
    late: { module_type: TfsTestHistogrammer offset: -5 )" + lateSettings + R"( }
  }
  look: [ early, late ]
}
)";
  }

  TEST(TFileServiceJob, EachModulesHistogramsAppearUnderItsLabelWithAllBins)
  {
    JobRunner runner;
    auto const r = runner.run(histogramJob(R"(TFileService: { fileName: "hists.json" })"));
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    auto const json = nlohmann::json::parse(runner.readFile("hists.json"));
    auto const& dirs = json.at("directories");
    ASSERT_EQ(dirs.size(), 2u) << json.dump(1);

    // Contents run from underflow to overflow, with bins 2 wide. Early: 1 falls in bin 1, 2 and 3
    // in bin 2, 4 and 5 in bin 3, 6 and 7 in bin 4, and 8 to 10 overflow. Late: -4 to -1
    // underflow, then 0 to 5 put two entries in each of the first three bins.
    struct {
      char const* label;
      std::vector<double> adc;
    } const cases[] = {
      {"early", {0, 1, 2, 2, 2, 3}},
      {"late", {4, 2, 2, 2, 0, 0}},
    };
    for (auto const& c : cases) {
      auto const& adc = dirs.at(c.label).at("adc");
      EXPECT_EQ(adc.at("class"), "TH1F");
      EXPECT_EQ(adc.at("title"), "ADC counts;counts;events");
      EXPECT_EQ(adc.at("nbins"), 4);
      EXPECT_EQ(adc.at("xlow"), 0.0);
      EXPECT_EQ(adc.at("xhigh"), 8.0);
      EXPECT_EQ(adc.at("entries"), 10.0);
      EXPECT_EQ(adc.at("contents"), c.adc) << c.label;
      auto const& width = dirs.at(c.label).at("width");
      EXPECT_EQ(width.at("class"), "TH1D");
      EXPECT_EQ(width.at("contents"), (std::vector<double>{10, 0, 0, 0})) << c.label;
    }
  }

  TEST(TFileServiceJob, OptionTNamesTheFileAndConfiguresTheService)
  {
    // The first round has a configured file name that -T must override; the second has no
    // TFileService entry, so -T alone must make the service available.
    for (std::string services : {std::string{R"(TFileService: { fileName: "hists.json" })"}, std::string{}}) {
      JobRunner runner;
      auto const r = runner.run(histogramJob(services), {"-T", "chosen.json"});
      ASSERT_EQ(r.exitStatus, 0) << r.err;
      EXPECT_FALSE(std::filesystem::exists(runner.path("hists.json")));
      auto const json = nlohmann::json::parse(runner.readFile("chosen.json"));
      EXPECT_EQ(json.at("directories").at("early").at("adc").at("entries"), 10.0);
    }
  }

  TEST(TFileServiceJob, JobsThatCannotFinishLeaveNoHistogramFile)
  {
    // The jobs fail at different stages: while events are processed, with three already filled;
    // when the file is written; and when a module asks for a service that was not configured.
    struct {
      char const* name;
      std::string job;
      char const* message;
    } const cases[] = {
      {"module fails", histogramJob(R"(TFileService: { fileName: "hists.json" })", "failAtEvent: 4"),
       "failing on purpose at event 4"},
      {"no such directory", histogramJob(R"(TFileService: { fileName: "missing/hists.json" })"),
       "TFileService cannot write its file 'missing/hists.json'"},
      {"no service", histogramJob(""), "ServiceNotFound"},
    };
    for (auto const& c : cases) {
      JobRunner runner;
      auto const r = runner.run(c.job);
      EXPECT_NE(r.exitStatus, 0) << c.name;
      EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
      // The listing is recursive and includes directories, so a stray "missing" directory or a
      // temporary file would show up next to job.fcl, the one entry allowed to remain.
      std::vector<std::string> left;
      for (auto const& entry : std::filesystem::recursive_directory_iterator{runner.dir()})
        left.push_back(entry.path().filename().string());
      EXPECT_EQ(left, std::vector<std::string>{"job.fcl"}) << c.name;
    }
  }

}
