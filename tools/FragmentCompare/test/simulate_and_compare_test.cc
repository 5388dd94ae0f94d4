// Jobs around the simulated raw data: simulate and write an event file, read
// it back and compare it with the same simulation run again, and show that
// FragmentCompare stops at the first difference and names it.

#include "art/Testing/JobRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Must equal maxEvents in simulate_job; SameSeedAgainComparesEqual also spells the number out in
// its expected text.
constexpr int events = 4;

// SetUpTestSuite fills in @SETTINGS@ and @FILE@. The process name Simulate and the label daq
// reappear in the product names that the listing tests expect.
std::string const simulate_job = R"(
process_name: Simulate
source: { module_type: EmptyEvent maxEvents: 4 firstRun: 7 firstEvent: 1 }
physics: {
  producers: { daq: { module_type: WaveformSimulator @SETTINGS@ } }
  simulate: [ daq ]
  out: [ writer ]
}
outputs: { writer: { module_type: EventFileOutput fileName: "@FILE@" } }
)";

// Reads `file`, simulates under the label "again" with `settings` and
// compares the three collections.
std::string compareJob(std::string const& file, std::string const& settings)
{
  // Each analyzer pairs a collection read from the file, labelled daq, with its newly simulated
  // counterpart, labelled again. The job has no output module, so the tests judge it by exit
  // status and messages.
  return R"(
process_name: Compare
source: { module_type: EventFileInput fileNames: [ ")" + file + R"(" ] }
physics: {
  producers: { again: { module_type: WaveformSimulator )" + settings + R"( } }
  analyzers: {
    cmp1720: { module_type: FragmentCompare reference: "daq:V1720" candidate: "again:V1720" }
    cmp1724: { module_type: FragmentCompare reference: "daq:V1724" candidate: "again:V1724" }
    cmp1495: { module_type: FragmentCompare reference: "daq:V1495" candidate: "again:V1495" }
  }
  simulate: [ again ]
  compare: [ cmp1720, cmp1724, cmp1495 ]
}
)";
}

// The search restarts from the beginning after each substitution, so value must not contain key,
// or the loop would never end.
std::string replaced(std::string text, std::string const& key, std::string const& value)
{
  for (auto at = text.find(key); at != std::string::npos; at = text.find(key)) {
    text.replace(at, key.size(), value);
  }
  return text;
}

// Per event of an eventfile-dump listing, the product lines under it.
std::vector<std::vector<std::string>> productsPerEvent(std::string const& listing)
{
  std::vector<std::vector<std::string>> result;
  std::istringstream in(listing);
  for (std::string line; std::getline(in, line);) {
    // A line that starts with "run " and contains " event " opens a new event. Lines indented by
    // four spaces belong to the event opened last; those before the first event are skipped.
    if (line.rfind("run ", 0) == 0 && line.find(" event ") != std::string::npos) {
      result.emplace_back();
    } else if (line.rfind("    ", 0) == 0 && !result.empty()) {
      // Keeps the text between the indentation and the next space. If no space follows, npos - 4
      // is still a huge count and substr takes the rest of the line.
      result.back().push_back(line.substr(4, line.find(' ', 4) - 4));
    }
  }
  return result;
}

// Writes the three event files once per test suite and keeps the runner through which the tests
// find them. FirstDifference inherits this set-up but is a suite of its own, so the files are
// written again for it.
class SimulatedFile : public ::testing::Test {
protected:
  static void SetUpTestSuite()
  {
    runner_ = std::make_unique<art::test::JobRunner>();
    // raw.evt uses the simulator's defaults, dropped.evt leaves out some V1495 collections, and
    // plain.evt has fragments without metadata.
    for (auto const& [file, settings] : {std::pair{"raw.evt", ""},
                                         std::pair{"dropped.evt", "drop_V1495_every: 2"},
                                         std::pair{"plain.evt", "with_metadata: false"}}) {
      auto const r = runner_->run(replaced(replaced(simulate_job, "@FILE@", file), "@SETTINGS@", settings));
      ASSERT_EQ(r.exitStatus, 0) << r.err;
    }
  }
  static void TearDownTestSuite() { runner_.reset(); }

  static art::test::JobRunner& runner() { return *runner_; }

private:
  static std::unique_ptr<art::test::JobRunner> runner_;
};

std::unique_ptr<art::test::JobRunner> SimulatedFile::runner_;

TEST_F(SimulatedFile, HoldsTheThreeCollectionsInEveryEvent)
{
  auto const r = runner().runProgram("eventfile-dump", {runner().path("raw.evt").string()});
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  auto const listed = productsPerEvent(r.out);
  ASSERT_EQ(listed.size(), std::size_t(events)) << r.out;
  std::vector<std::string> const expected{"artdaq::Fragments_daq_V1495_Simulate",
                                          "artdaq::Fragments_daq_V1720_Simulate",
                                          "artdaq::Fragments_daq_V1724_Simulate"};
  // Each list is copied so that it can be sorted; expected is already in sorted order, so the
  // order of the listing does not matter.
  for (auto products : listed) {
    std::sort(products.begin(), products.end());
    EXPECT_EQ(products, expected) << r.out;
  }
}

TEST_F(SimulatedFile, DroppedTriggerCollectionsAreMissingFromEveryOtherEvent)
{
  auto const r = runner().runProgram("eventfile-dump", {runner().path("dropped.evt").string()});
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  auto const listed = productsPerEvent(r.out);
  ASSERT_EQ(listed.size(), std::size_t(events)) << r.out;
  for (int i = 0; i != events; ++i) {
    bool const has_trigger = std::find(listed[i].begin(), listed[i].end(),
                                       "artdaq::Fragments_daq_V1495_Simulate") != listed[i].end();
    // Events are numbered from 1 but i starts at 0. For i = 1 the event is 2 and 2 % 2 is 0, so no
    // trigger collection is expected; the same holds for event 4.
    EXPECT_EQ(has_trigger, (i + 1) % 2 != 0) << "event " << i + 1 << "\n" << r.out;
    // A dropped collection is absent from the event, not stored empty, which leaves two products.
    EXPECT_EQ(listed[i].size(), has_trigger ? 3u : 2u) << r.out;
  }
}

TEST_F(SimulatedFile, SameSeedAgainComparesEqual)
{
  // raw.evt was written with empty settings, so equality also depends on the simulator's default
  // giving the same data as seed 1.
  auto const r = runner().run(compareJob(runner().path("raw.evt").string(), "seed: 1"));
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  for (char const* collection : {"V1720", "V1724", "V1495"}) {
    // Follows the wording of the message FragmentCompare logs in endJob; a change there must be
    // repeated here.
    std::string const agreed = std::string("daq:") + collection + " and again:" + collection + " agree in 4 events";
    EXPECT_NE(r.err.find(agreed), std::string::npos) << agreed << "\n" << r.err;
  }
}

// One failing comparison: what becomes the test name, file is one written by the set-up, settings
// configure the second simulation, and message must appear in the error output.
struct Difference {
  char const* what;
  char const* file;
  char const* settings;
  char const* message;
};

class FirstDifference : public SimulatedFile, public ::testing::WithParamInterface<Difference> {};

TEST_P(FirstDifference, EndsTheJobNamingEventFragmentAndWord)
{
  Difference const& d = GetParam();
  auto const r = runner().run(compareJob(runner().path(d.file).string(), d.settings));
  EXPECT_NE(r.exitStatus, 0) << r.err;
  EXPECT_NE(r.err.find("FragmentCompare"), std::string::npos) << r.err;
  // The data differ from the first event on, and the exception thrown there keeps later events
  // from being named.
  EXPECT_NE(r.err.find("event: 1"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(d.message), std::string::npos) << d.message << "\n" << r.err;
}

// FragmentCompare checks the fragment count, then the IDs, metadata and payload, so each case must
// agree in all the steps before the one its message names. In the last case both sides have no
// metadata, which lets the comparison reach the payload lengths, 4002 against 2002 words.
INSTANTIATE_TEST_SUITE_P(
  Simulations,
  FirstDifference,
  ::testing::Values(
    // The headers agree; the first sample words differ.
    Difference{"other seed", "raw.evt", "seed: 2", "fragment 0: payload word 2 (64-bit) is 0x"},
    Difference{"no metadata", "raw.evt", "with_metadata: false", "fragment 0: metadata of 4 words in daq:V1720, 0 in again:V1720"},
    Difference{"fewer boards", "raw.evt", "V1720_boards: 1", "daq:V1720 has 2 fragments, again:V1720 has 1"},
    // The record length is the first metadata field to differ.
    Difference{"shorter records", "raw.evt", "V1724_samples: 1000", "fragment 0: metadata word 2 (64-bit) is 0x"},
    Difference{"shorter records without metadata",
               "plain.evt",
               "with_metadata: false V1724_samples: 1000",
               "fragment 0: payload of 4002 words in daq:V1724, 2002 in again:V1724"}),
  [](auto const& info) {
    // GoogleTest allows only letters, digits and underscores in these names, so "other seed"
    // becomes "other_seed".
    std::string name = info.param.what;
    for (char& ch : name) {
      if (ch == ' ') ch = '_';
    }
    return name;
  });

}  // namespace
