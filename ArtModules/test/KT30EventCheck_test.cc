// KT30EventCheck: entry functions and settings of the built plug-in, and the
// diagnostics and decisions of jobs over simulated and handcrafted data.

#include "KT30EventCheckTestSupport.h"

#include "fhiclcpp/ParameterSet.h"
#include "fhiclcpp/exception.h"
#include "fhiclcpp/make_ParameterSet.h"

#include "art/Testing/JobRunner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace {

using kt30::test::collection;
using kt30::test::PluginLibrary;
using Lines = std::vector<std::string>;

// Checks the event filter at two levels: by calling the plug-in's entry functions directly, and by
// running whole jobs and reading what they print. The job tests build a configuration as text,
// hand it to a JobRunner, and compare the "*** ERROR" lines and the trigger summary with expected
// values. Handcrafted fragments cover single faults and damaged payloads, simulated data cover
// faults that recur over many events, and the last test follows events from one file to the next.
PluginLibrary const& eventCheckLibrary()
{
  // Opened on the first call and then shared. Because this happens inside a function, a library
  // that cannot be opened throws within the calling test and not before main, and the next call
  // tries again.
  static PluginLibrary const library{"quarlen_ArtModules_KT30EventCheck_module"};
  return library;
}

TEST(KT30EventCheckPlugin, ReportsAFilterOfLegacyThreadingWithoutConfigurationDescription)
{
  kt30::test::expectLegacyModuleEntryPoints(eventCheckLibrary(), art::ModuleType::filter,
                                            "KT30EventCheck_module.cc");
  // Fixes the numeric value too, which the comparison with the enumerator in the helper would not
  // notice if the enumeration were renumbered.
  EXPECT_EQ(static_cast<int>(eventCheckLibrary().moduleType()), 2);
}

// The keys are read in a fixed order, and the first one missing is the one
// reported.
TEST(KT30EventCheckPlugin, MissingOrBadKeyIsAConfigurationErrorNamingIt)
{
  struct Case {
    char const* settings;
    // Tells a key that is absent (cant_find) from one that is present with a value that does not
    // convert (type_mismatch).
    char const* category;
    char const* key;
  };
  // The second case gives only the key that is read last and still expects raw_data_label, which
  // shows the reading order. The value -1 must be refused and not wrapped round to a large count.
  Case const cases[] = {
    {"", "cant_find", "raw_data_label"},
    {"expected_adc_values_V1720: 16000", "cant_find", "raw_data_label"},
    {"raw_data_label: daq", "cant_find", "uncompressed_V1720_label"},
    {"raw_data_label: daq uncompressed_V1720_label: unc", "cant_find", "expected_adc_values_V1720"},
    {"raw_data_label: daq uncompressed_V1720_label: unc expected_adc_values_V1720: -1", "type_mismatch",
     "expected_adc_values_V1720"},
    {"raw_data_label: daq uncompressed_V1720_label: unc expected_adc_values_V1720: many", "type_mismatch",
     "expected_adc_values_V1720"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.settings);
    // Label and type are supplied in every case, so the key reported is one of the filter's own.
    auto const pset =
      fhicl::make_ParameterSet_from_string(std::string{"module_label: check module_type: KT30EventCheck "} + c.settings);
    try {
      eventCheckLibrary().makeModule(pset);
      ADD_FAILURE() << "the module was made";
    }
    catch (fhicl::exception const& e) {
      EXPECT_EQ(e.category(), c.category);
      EXPECT_NE(std::string{e.what()}.find(c.key), std::string::npos) << e.what();
    }
  }

  // 18446744073709551615 is 2^64 - 1, the largest unsigned 64-bit value. Accepting it shows that
  // the expected count is read at full width.
  auto const complete = fhicl::make_ParameterSet_from_string(
    "module_label: check module_type: KT30EventCheck raw_data_label: daq "
    "uncompressed_V1720_label: unc expected_adc_values_V1720: 18446744073709551615");
  EXPECT_NE(eventCheckLibrary().makeModule(complete), nullptr);
}

// ---------------------------------------------------------------------------
// Jobs over handcrafted fragments. The producer "daq" stands for the raw
// data, "uncompressed" for a decompressor's output; every V1720 fragment
// must hold 4 ADC values. Unless a case says otherwise the event is number
// 29 (0x1d), so decimal and hexadecimal differ.

std::string const goodV1720 = "{ adc_values: 4 }";
// handcraftedCases is built from these two strings during static initialisation, which follows the
// order of definition within a file, so both must stay above it.
std::string const goodV1495 = "{ record: trigger }";

// Takes each producer's collections as ready text. An empty string gives an empty list, so that
// producer declares and puts nothing, which is how a case makes data go missing.
std::string handcraftedJob(std::uint32_t event, std::string const& daq, std::string const& uncompressed)
{
  // The path lists both producers ahead of the filter, so their collections are in the event when
  // it is checked. The expected count of 4 is written out here and has to agree with the 4 zero
  // samples of goodV1720.
  return "process_name: check\n"
         "source: { module_type: EmptyEvent firstEvent: " + std::to_string(event) + " maxEvents: 1 }\n"
         "physics: {\n"
         "  producers: {\n"
         "    daq: { module_type: KT30EventCheckFragmentMaker collections: [ " + daq + " ] }\n"
         "    uncompressed: { module_type: KT30EventCheckFragmentMaker collections: [ " + uncompressed + " ] }\n"
         "  }\n"
         "  filters: {\n"
         "    check: { module_type: KT30EventCheck raw_data_label: daq\n"
         "             uncompressed_V1720_label: uncompressed expected_adc_values_V1720: 4 }\n"
         "  }\n"
         "  checkpath: [ daq, uncompressed, check ]\n"
         "  trigger_paths: [ checkpath ]\n"
         "}\n";
}

// One event's input with the exact output it must cause. Lines and decision are stated separately,
// so a filter that prints a fault and still passes the event is caught.
struct HandcraftedCase {
  char const* what;
  std::uint32_t event;
  std::string daq;           // collections under the raw label
  std::string uncompressed;  // collections under the decompressor's label
  // The complete list of diagnostics in printing order; empty means that nothing may be printed.
  Lines expected;
  bool passes;
};

// Some numbers worked out: event_size 3 gives (3 - 4) * 2 = -2 samples, which in 64 bits is
// 18446744073709551614. Event 16777245 is 2^24 + 29, so its low 24 bits equal 29. The trigger
// masks are 0xfffff000, which leaves the low 12 bits alone, and 0xfffff001, which turns 0x1d into
// 0xfffff01c. A payload of 2 words is 16 bytes or four 32-bit words, just the header, so an
// event_size of 6 runs past it.
std::vector<HandcraftedCase> const handcraftedCases = {
  {"consistent fragments pass", 29,
   collection("V1720", goodV1720 + ", { fragment_id: 1 adc_values: 4 }") + ", " + collection("V1495", goodV1495), "",
   {}, true},
  {"present but empty collections pass", 29, collection("V1720", "") + ", " + collection("V1495", ""), "", {}, true},
  {"one fragment failing all three checks prints them in order", 29,
   collection("V1720", "{ fragment_id: 3 sequence_offset: 1 counter_offset: 1 adc_values: 6 }") + ", " +
     collection("V1495", goodV1495),
   "",
   {"*** ERROR: the fragment sequence number (30) in fragment 3 does not match event number (29).",
    "*** ERROR in event 29: the least significant 24 bits of the V1720 event counter in fragment 3 (0x1e) do not "
    "match the least significant 24 bits of the event number (0x1d).",
    "*** ERROR in event 29: the total number of ADC values (6) in fragment 3 does not match the expected number (4)."},
   false},
  {"every fragment is checked, in collection order", 29,
   collection("V1720", "{ counter_offset: 1 adc_values: 4 }, { fragment_id: 1 adc_values: 2 }") + ", " +
     collection("V1495", goodV1495),
   "",
   {"*** ERROR in event 29: the least significant 24 bits of the V1720 event counter in fragment 0 (0x1e) do not "
    "match the least significant 24 bits of the event number (0x1d).",
    "*** ERROR in event 29: the total number of ADC values (2) in fragment 1 does not match the expected number (4)."},
   false},
  {"an event_size below the header wraps the ADC count in 64 bits", 29,
   collection("V1720", "{ event_size: 3 }") + ", " + collection("V1495", goodV1495), "",
   {"*** ERROR in event 29: the total number of ADC values (18446744073709551614) in fragment 0 does not match the "
    "expected number (4)."},
   false},
  {"beyond 24 bits the counter compares the low bits, the sequence ID the whole number", 16777245,
   collection("V1720", "{ adc_values: 4 sequence_offset: -16777216 }") + ", " + collection("V1495", goodV1495), "",
   {"*** ERROR: the fragment sequence number (29) in fragment 0 does not match event number (16777245)."}, false},
  // 8388637 is 0x80001d: bit 23, the top bit of the counter, is set.
  {"bit 23 of the event number is compared with the counter's: matching", 8388637,
   collection("V1720", goodV1720) + ", " + collection("V1495", goodV1495), "", {}, true},
  {"bit 23 of the event number is compared with the counter's: differing in that bit alone", 8388637,
   collection("V1720", "{ adc_values: 4 counter_offset: -8388608 }") + ", " + collection("V1495", goodV1495), "",
   {"*** ERROR in event 8388637: the least significant 24 bits of the V1720 event counter in fragment 0 (0x1d) do "
    "not match the least significant 24 bits of the event number (0x80001d)."},
   false},
  {"trigger counter bits above the low 12 are not compared", 29,
   collection("V1720", goodV1720) + ", " + collection("V1495", "{ record: trigger counter_xor: 4294963200 }"), "",
   {}, true},
  {"a trigger-counter mismatch shows the whole counter", 29,
   collection("V1720", goodV1720) + ", " + collection("V1495", "{ record: trigger counter_xor: 4294963201 }"), "",
   {"*** ERROR in event 29: the least significant 12 bits of the V1495 trigger counter (0xfffff01c) do not match "
    "the least significant 12 bits of the event number (0x1d)."},
   false},
  {"missing V1720 data", 29, collection("V1495", goodV1495), "",
   {"*** ERROR in event 29: failed to find raw or uncompressed V1720 data."}, false},
  {"missing V1495 data are reported after the V1720 lines", 29,
   collection("V1720", "{ counter_offset: 1 adc_values: 4 }"), "",
   {"*** ERROR in event 29: the least significant 24 bits of the V1720 event counter in fragment 0 (0x1e) do not "
    "match the least significant 24 bits of the event number (0x1d).",
    "*** ERROR in event 29: failed to find V1495 data."},
   false},
  {"both collections missing", 29, "", "",
   {"*** ERROR in event 29: failed to find raw or uncompressed V1720 data.",
    "*** ERROR in event 29: failed to find V1495 data."},
   false},
  {"raw V1720 data are checked even when uncompressed ones exist", 29,
   collection("V1720", goodV1720) + ", " + collection("V1495", goodV1495),
   collection("V1720", "{ counter_offset: 1 adc_values: 6 }"), {}, true},
  {"a faulty raw collection is not replaced by a good uncompressed one", 29,
   collection("V1720", "{ adc_values: 6 }") + ", " + collection("V1495", goodV1495),
   collection("V1720", goodV1720),
   {"*** ERROR in event 29: the total number of ADC values (6) in fragment 0 does not match the expected number (4)."},
   false},
  {"uncompressed V1720 data are checked when the raw ones are absent", 29, collection("V1495", goodV1495),
   collection("V1720", "{ fragment_id: 9 counter_offset: 2 adc_values: 4 }"),
   {"*** ERROR in event 29: the least significant 24 bits of the V1720 event counter in fragment 9 (0x1f) do not "
    "match the least significant 24 bits of the event number (0x1d)."},
   false},
  {"V1495 data are read under the raw label only", 29, collection("V1720", goodV1720),
   collection("V1495", goodV1495), {"*** ERROR in event 29: failed to find V1495 data."}, false},
  {"a V1720 payload shorter than the header is reported, not read", 29,
   collection("V1720", "{ payload_words: 1 sequence_offset: 1 }, { payload_words: 0 }, "
                       "{ fragment_id: 2 counter_offset: 1 adc_values: 4 }") +
     ", " + collection("V1495", goodV1495),
   "",
   {"*** ERROR: the fragment sequence number (30) in fragment 0 does not match event number (29).",
    "*** ERROR in event 29: the payload of V1720 fragment 0 (8 bytes) is shorter than the digitizer header (16 "
    "bytes).",
    "*** ERROR in event 29: the payload of V1720 fragment 1 (0 bytes) is shorter than the digitizer header (16 "
    "bytes).",
    "*** ERROR in event 29: the least significant 24 bits of the V1720 event counter in fragment 2 (0x1e) do not "
    "match the least significant 24 bits of the event number (0x1d)."},
   false},
  {"an event_size past the payload fails even when the count matches", 29,
   collection("V1720", "{ adc_values: 4 payload_words: 2 }, { fragment_id: 1 adc_values: 8 payload_words: 2 }") +
     ", " + collection("V1495", goodV1495),
   "",
   {"*** ERROR in event 29: the event size of V1720 fragment 0 (6 words) runs past the end of its payload (4 "
    "words).",
    "*** ERROR in event 29: the total number of ADC values (8) in fragment 1 does not match the expected number (4).",
    "*** ERROR in event 29: the event size of V1720 fragment 1 (8 words) runs past the end of its payload (4 "
    "words)."},
   false},
  {"a V1495 payload shorter than the trigger record is reported, not read", 29,
   collection("V1720", goodV1720) + ", " +
     collection("V1495", "{ record: trigger payload_words: 6 }, { fragment_id: 1 record: trigger payload_words: 4 }"),
   "",
   {"*** ERROR in event 29: the payload of V1495 fragment 0 (48 bytes) is shorter than the trigger record (52 "
    "bytes).",
    "*** ERROR in event 29: the payload of V1495 fragment 1 (32 bytes) is shorter than the trigger record (52 "
    "bytes)."},
   false},
};

TEST(KT30EventCheckJob, HandcraftedFragmentsGiveTheirDiagnosticsAndDecision)
{
  art::test::JobRunner runner;
  for (HandcraftedCase const& c : handcraftedCases) {
    SCOPED_TRACE(c.what);
    auto const r = runner.run(handcraftedJob(c.event, c.daq, c.uncompressed));
    // A rejected event is a normal outcome, so the job must exit with 0 in failing cases too. A
    // nonzero status means the job itself broke, and the ASSERT then skips the remaining cases.
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    // Compares whole vectors, so a missing, extra or reordered line fails as well as a changed
    // one.
    EXPECT_EQ(kt30::test::diagnosticLines(r.out), c.expected);
    auto const summary = kt30::test::pathSummary(r.out, "checkpath");
    // The summary is optional and empty when no row names the path, so it has to be checked before
    // it is dereferenced.
    ASSERT_TRUE(summary) << r.out;
    EXPECT_EQ(summary->events, 1u);
    EXPECT_EQ(summary->passed, c.passes ? 1u : 0u);
    // Checked beside the passed count, so an event that was counted in neither column would show.
    EXPECT_EQ(summary->rejected, c.passes ? 0u : 1u);
  }
}

// ---------------------------------------------------------------------------
// Jobs over simulated data with the simulator's faults: board 0's event
// counter off by one, board 0's event_size one word short, no trigger
// fragment, each every Nth event.

struct SimulatedFaults {
  // Shifts board 0's counter in every Nth event; 0 turns the fault off, as it does for the other
  // two fields.
  std::uint64_t bad_counter_every;
  // One 32-bit word less in event_size means two samples fewer, so a board of 8 samples is
  // reported with 6.
  std::uint64_t bad_adc_count_every;
  std::uint64_t drop_V1495_every;
};

// Twelve events reach multiples of 3, 4 and 5, and event 12 is a multiple of both 3 and 4, so one
// event can carry two faults.
constexpr unsigned simulatedEvents = 12;
// Serves both as the simulator's sample count and as the filter's expected count. These agree only
// because the job sets one channel; with more, the expected count would have to be multiplied.
constexpr unsigned samplesPerBoard = 8;  // one channel of 8 samples

// No module called "uncompressed" exists in this job. The key is still given because the filter
// cannot be built without it, and the raw V1720 data are there in every event.
std::string simulatedJob(SimulatedFaults const& f)
{
  std::ostringstream fcl;
  fcl << "process_name: check\n"
         "source: { module_type: EmptyEvent maxEvents: " << simulatedEvents << " }\n"
         "physics: {\n"
         "  producers: {\n"
         "    daq: { module_type: WaveformSimulator V1720_boards: 2 V1724_boards: 1 channels: 1\n"
         "           V1720_samples: " << samplesPerBoard << " V1724_samples: " << samplesPerBoard << "\n"
         "           bad_counter_every: " << f.bad_counter_every << " bad_adc_count_every: "
      << f.bad_adc_count_every << " drop_V1495_every: " << f.drop_V1495_every << " }\n"
         "  }\n"
         "  filters: {\n"
         "    check: { module_type: KT30EventCheck raw_data_label: daq\n"
         "             uncompressed_V1720_label: uncompressed expected_adc_values_V1720: " << samplesPerBoard << " }\n"
         "  }\n"
         "  checkpath: [ daq, check ]\n"
         "  trigger_paths: [ checkpath ]\n"
         "}\n";
  return fcl.str();
}

// The test for 0 has to come first: it switches the fault off and keeps the remainder from
// dividing by zero. For example, every(3, 6) is true, while every(3, 7) and every(0, 6) are false.
bool every(std::uint64_t n, unsigned event) { return n != 0 && event % n == 0; }

TEST(KT30EventCheckJob, SimulatedFaultsGiveEveryLineInOrderAndTheSummaryCountsThem)
{
  // No fault at all, each fault alone, then all three together. In the last case events 3, 4, 5,
  // 6, 8, 9, 10 and 12 are rejected, which leaves 4 of the 12 to pass.
  SimulatedFaults const cases[] = {{0, 0, 0}, {3, 0, 0}, {0, 4, 0}, {0, 0, 5}, {3, 4, 5}};
  art::test::JobRunner runner;
  for (SimulatedFaults const& f : cases) {
    SCOPED_TRACE("bad_counter_every " + std::to_string(f.bad_counter_every) + ", bad_adc_count_every " +
                 std::to_string(f.bad_adc_count_every) + ", drop_V1495_every " +
                 std::to_string(f.drop_V1495_every));
    // Predicts the whole job's output from the fault settings before running it, event by event in
    // the order the source numbers them, starting at 1.
    Lines expected;
    unsigned long rejected = 0;
    for (unsigned event = 1; event <= simulatedEvents; ++event) {
      // Separate streams, because std::hex stays in force on a stream once set. The faulty counter
      // is one ahead of the event, so event 9 is reported with counter 0xa against 0x9.
      std::ostringstream hexCounter, hexEvent;
      hexCounter << std::hex << event + 1;
      hexEvent << std::hex << event;
      std::string const prefix = "*** ERROR in event " + std::to_string(event) + ": ";
      // The three conditions stand in the order in which the filter prints within an event:
      // counter, sample count, missing trigger data. Swapping them would break the comparison for
      // event 12 when several faults are on.
      if (every(f.bad_counter_every, event)) {
        expected.push_back(prefix + "the least significant 24 bits of the V1720 event counter in fragment 0 (0x" +
                           hexCounter.str() +
                           ") do not match the least significant 24 bits of the event number (0x" +
                           hexEvent.str() + ").");
      }
      if (every(f.bad_adc_count_every, event)) {
        expected.push_back(prefix + "the total number of ADC values (" + std::to_string(samplesPerBoard - 2) +
                           ") in fragment 0 does not match the expected number (" +
                           std::to_string(samplesPerBoard) + ").");
      }
      if (every(f.drop_V1495_every, event)) {
        expected.push_back(prefix + "failed to find V1495 data.");
      }
      // The || yields a single true or false, so an event with two faults adds 1 and not 2. Event
      // 12 in the last case prints two lines and is one rejection.
      rejected += every(f.bad_counter_every, event) || every(f.bad_adc_count_every, event) ||
                  every(f.drop_V1495_every, event);
    }

    auto const r = runner.run(simulatedJob(f));
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(kt30::test::diagnosticLines(r.out), expected);
    auto const summary = kt30::test::pathSummary(r.out, "checkpath");
    ASSERT_TRUE(summary) << r.out;
    EXPECT_EQ(summary->events, simulatedEvents);
    // Passed and rejected must add up to all 12 events, as each event is decided exactly once
    // however many lines it printed.
    EXPECT_EQ(summary->passed, simulatedEvents - rejected);
    EXPECT_EQ(summary->rejected, rejected);
    // The diagnostics leave std::cout in decimal: the framework's own lines
    // that follow still print decimal numbers.
    EXPECT_NE(r.out.find("TrigReport Events total = 12 passed = " + std::to_string(simulatedEvents - rejected)),
              std::string::npos)
      << r.out;
  }
}

// ---------------------------------------------------------------------------
// The checking job of fcl/check over a file of simulated raw data: its output
// file holds the events that passed and no others.

std::vector<unsigned> eventsInFile(art::test::JobRunner const& runner, std::string const& file)
{
  // Lists the event numbers in a file by running the dump program and reading its text, so the
  // file is judged by what a separate reader finds in it.
  auto const dump = runner.runProgram("eventfile-dump", {file});
  // Has to be EXPECT: the ASSERT macros return without a value and cannot be used in a function
  // that returns a vector. After a failure the caller still gets whatever could be parsed.
  EXPECT_EQ(dump.exitStatus, 0) << dump.err;
  std::vector<unsigned> events;
  std::istringstream in{dump.out};
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields{line};
    std::string run, subrun, event;
    unsigned r, sr, number;
    // Keeps only lines made of three word and number pairs whose third word is "event"; "run 1
    // subrun 0 event 3" gives 3. Other lines fail to parse or to match and are passed over.
    if (fields >> run >> r >> subrun >> sr >> event >> number && event == "event") {
      events.push_back(number);
    }
  }
  return events;
}

TEST(KT30EventCheckJob, CheckingJobWritesOnlyThePassingEvents)
{
  // One runner serves both jobs and the dumps, because each step refers by plain name to a file
  // that an earlier step wrote.
  art::test::JobRunner runner;
  // With a fault every third event, 7 events give exactly two bad ones, 3 and 6, with good events
  // before, between and after them.
  auto const raw = runner.run(kt30::test::simulatedRawFileJob(7, "bad_counter_every: 3", "raw.events"));
  ASSERT_EQ(raw.exitStatus, 0) << raw.err;
  // Makes sure that the input file is complete first. Otherwise an event lost while writing it
  // could look like one the filter removed.
  ASSERT_EQ(eventsInFile(runner, "raw.events"), (std::vector<unsigned>{1, 2, 3, 4, 5, 6, 7}));

  // QUARLEN_SOURCE_DIR must expand to a string literal, since it is joined to the rest of the path
  // by writing the two side by side. The options -s and -o name the file to read and the file to
  // write.
  auto const check = runner.runProgram(
    "art", {"-c", QUARLEN_SOURCE_DIR "/fcl/check/check_events.fcl", "-s", "raw.events", "-o", "checked.events"});
  ASSERT_EQ(check.exitStatus, 0) << check.err;
  EXPECT_EQ(kt30::test::diagnosticLines(check.out),
            (Lines{"*** ERROR in event 3: the least significant 24 bits of the V1720 event counter in fragment 0 "
                   "(0x4) do not match the least significant 24 bits of the event number (0x3).",
                   "*** ERROR in event 6: the least significant 24 bits of the V1720 event counter in fragment 0 "
                   "(0x7) do not match the least significant 24 bits of the event number (0x6)."}));
  // Looks for the row named checkpath, so the path in check_events.fcl has to keep that name or
  // this lookup comes back empty.
  auto const summary = kt30::test::pathSummary(check.out, "checkpath");
  ASSERT_TRUE(summary) << check.out;
  EXPECT_EQ(summary->passed, 5u);
  EXPECT_EQ(summary->rejected, 2u);
  // The decisive check: the summary shows only how many events passed, while this shows that the
  // output holds the right ones, in their original order and without 3 and 6.
  EXPECT_EQ(eventsInFile(runner, "checked.events"), (std::vector<unsigned>{1, 2, 4, 5, 7}));
}

}  // namespace
