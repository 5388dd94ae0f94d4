// KT30ExpDecomp: entry functions and settings of the built plug-in, round
// trips through KT30ExpCompress compared with FragmentCompare (in one job and
// through an event file), and the products it refuses.

#include "KT30EventCheckTestSupport.h"
#include "KT30ExpTestSupport.h"

#include "art/Testing/JobRunner.h"
#include "fhiclcpp/exception.h"
#include "fhiclcpp/make_ParameterSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using kt30::test::agreement;
using kt30::test::ExpChain;
using kt30::test::PluginLibrary;
using kt30::test::RawProducer;
using kt30::test::roundTripJob;

// The library object is a function-local static, so it is constructed on the first call and shared
// by each later one; callers hold a reference that stays valid until the program exits.
PluginLibrary const& decompLibrary()
{
  static PluginLibrary const library{"quarlen_ArtModules_KT30ExpDecomp_module"};
  return library;
}

TEST(KT30ExpDecompPlugin, ReportsAProducerOfLegacyThreadingWithoutConfigurationDescription)
{
  kt30::test::expectLegacyModuleEntryPoints(decompLibrary(), art::ModuleType::producer, "KT30ExpDecomp_module.cc");
  // The cast pins the numeric value of the module type as well as the enumerator checked above, so
  // renumbering the enumeration would be noticed here.
  EXPECT_EQ(static_cast<int>(decompLibrary().moduleType()), 1);
  // A null pointer is how the library reports that the module has no configuration description.
  EXPECT_EQ(decompLibrary().allowedConfiguration("KT30ExpDecomp"), nullptr);
}

TEST(KT30ExpDecompPlugin, MissingKeysAreConfigurationErrorsInKeyOrder)
{
  // One row is one configuration: `keys` follows the module_type in the text, `category` is the
  // expected fhicl error category, and `key` is the name that the message must contain.
  struct Case {
    char const* keys;
    char const* category;
    char const* key;
  };
  // The first row lacks both required keys and must complain of module_label, which fixes the
  // order of the lookups. The third shows that giving compressed_label does not stand in for
  // instance_name. The last gives a sequence where a string is wanted, so the key is found but has
  // the wrong type.
  Case const cases[] = {
    {"", "cant_find", "module_label"},
    {"module_label: d", "cant_find", "instance_name"},
    {"module_label: d compressed_label: c", "cant_find", "instance_name"},
    {"module_label: d instance_name: [ V1720 ]", "type_mismatch", "instance_name"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.keys);
    try {
      decompLibrary().makeModule(fhicl::make_ParameterSet_from_string(std::string{"module_type: KT30ExpDecomp "} + c.keys));
      // Reached only if makeModule returns. The failure is not fatal, so the remaining rows still
      // run.
      ADD_FAILURE() << "the module was made";
    }
    catch (fhicl::exception const& e) {
      EXPECT_EQ(e.category(), c.category);
      // The category alone would not tell which key was at fault, so the message is searched for
      // its name as well.
      EXPECT_NE(std::string{e.what()}.find(c.key), std::string::npos) << e.what();
    }
  }
  // The counterpart of the failing rows: with module_label and a string instance_name the module
  // is made, even without compressed_label, so the errors above come from the keys under test.
  EXPECT_NE(decompLibrary().makeModule(fhicl::make_ParameterSet_from_string("module_label: d instance_name: V1720")),
            nullptr);
}

// The six chains of simulated data: every family on both boards, the
// subexp1 compressors with a bias.
std::vector<ExpChain> simulatedChains(std::string const& raw)
{
  std::vector<ExpChain> chains;
  for (char const* algorithm : {"pod", "subexp0", "subexp1"}) {
    // The algorithm is a char pointer, so it is turned into a string before the comparison;
    // comparing it directly with the literal would compare addresses. Only the compressor receives
    // the bias: decompressorTable writes no such setting, so the round trip has to succeed without
    // the decompressor being told of it.
    std::string const bias = std::string{algorithm} == "subexp1" ? "bias: 9" : "";
    // The chain name must be unique within a job because the module labels are built from it:
    // "pod1720" gives cpod1720, dpod1720 and cmppod1720.
    chains.push_back({std::string{algorithm} + "1720", raw, "V1720", algorithm, bias});
    chains.push_back({std::string{algorithm} + "1724", raw, "V1724", algorithm, bias});
  }
  return chains;
}

// Checks that the job succeeded and that FragmentCompare logged the full agreement text for each
// chain. The fragment total is part of that text, so a comparison that saw too few fragments does
// not pass. `fragmentsPerEvent` needs an entry for every instance name used in `chains`, since
// at() throws for an unknown one.
void expectAgreement(art::test::JobResult const& r, std::vector<ExpChain> const& chains, unsigned events,
                     std::map<std::string, unsigned> const& fragmentsPerEvent)
{
  // A fatal assertion returns from this helper only, not from the test that called it. It comes
  // first because the log of a failed job would only add a misleading mismatch for each chain.
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  for (ExpChain const& c : chains) {
    // For example, 6 events with 3 fragments each make "daq:V1720 and dpod1720:V1720 agree in 6
    // events, 18 fragments".
    std::string const agreed = agreement(c, events, events * fragmentsPerEvent.at(c.instance));
    EXPECT_NE(r.err.find(agreed), std::string::npos) << agreed << "\n" << r.err;
  }
}

// Every family gives every sample back, with and without metadata, over
// several runs.
TEST(KT30ExpDecompJob, RoundTripsOfSimulatedDataAreExact)
{
  // The values are text, not booleans, because they are pasted into the simulator's settings.
  for (char const* metadata : {"true", "false"}) {
    SCOPED_TRACE(std::string{"with_metadata: "} + metadata);
    art::test::JobRunner runner;
    auto const chains = simulatedChains("daq");
    // Six events at two to a run give three runs, so the modules also have to work across run
    // boundaries.
    auto const r = runner.run(roundTripJob("{ module_type: EmptyEvent maxEvents: 6 numberEventsInRun: 2 }",
                                           {{"daq", std::string{"module_type: WaveformSimulator seed: 5 "
                                                                "V1720_boards: 3 V1724_boards: 2 with_metadata: "} +
                                                      metadata}},
                                           chains));
    // The fragments per event equal the board counts set in the simulator's table above; change
    // the two together.
    expectAgreement(r, chains, 6, {{"V1720", 3}, {"V1724", 2}});
  }
}

// Records the simulator never makes: extreme samples, an odd event_size
// (whose last four payload bytes lie beyond the record), a header with no
// samples, an instance name of no board model (width 0) and an empty
// collection. The maker's records have board id 0, hence fragment ID 0.
TEST(KT30ExpDecompJob, RoundTripsOfHandcraftedRecordsAreExact)
{
  // Two samples fill one 32-bit word after the 4-word header, so the lists of 6, 2 and 10 samples
  // give event sizes of 7, 5 and 9 words, all odd. The values up to 65535 use the full 16 bits of
  // a sample, well past the 4095 and 16383 that 12 and 14 bits can hold.
  std::string const fragments =
    "{ fragment_id: 0 samples: [ 0, 65535, 4095, 16383, 1, 65534 ] },"
    "{ fragment_id: 0 samples: [ 7, 9 ] },"
    "{ fragment_id: 0 adc_values: 0 },"
    "{ fragment_id: 0 adc_values: 1000 },"
    "{ fragment_id: 0 samples: [ 3000, 2990, 3010, 3005, 2000, 1000, 1500, 2900, 3001, 3002 ] }";
  // V1720 and Other receive the same five fragments, so the two differ only in the instance name.
  // V1724 is listed with no fragments so that an empty collection is really put in the event,
  // which is different from having no product.
  std::string const maker = "module_type: KT30EventCheckFragmentMaker collections: [ "
                            "{ instance: \"V1720\" fragments: [ " + fragments + " ] }, "
                            "{ instance: \"Other\" fragments: [ " + fragments + " ] }, "
                            "{ instance: \"V1724\" fragments: [ ] } ]";
  std::vector<ExpChain> chains;
  // Three algorithms on three instances make nine chains in one job, with names such as "podOther"
  // that keep the labels distinct.
  for (char const* algorithm : {"pod", "subexp0", "subexp1"}) {
    for (char const* instance : {"V1720", "Other", "V1724"}) {
      chains.push_back({std::string{algorithm} + instance, "maker", instance, algorithm, ""});
    }
  }
  art::test::JobRunner runner;
  auto const r = runner.run(roundTripJob("{ module_type: EmptyEvent maxEvents: 3 numberEventsInRun: 2 }",
                                         {{"maker", maker}}, chains));
  // Three events of five fragments must give 15 for V1720 and Other. The V1724 chains must still
  // report three events, with 0 fragments, so an empty input has to produce an empty output and
  // not be skipped.
  expectAgreement(r, chains, 3, {{"V1720", 5}, {"Other", 5}, {"V1724", 0}});
}

// The compressed products alone in an event file, copied by a job of no
// package module (the library of their streamer is found by their class
// name), then read back by a job whose decompressors take them by label;
// the raw data are simulated again. The decompressor without
// "compressed_label" reads the label "daq".
TEST(KT30ExpDecompJob, ProductsKeptAloneInAnEventFileExpandExactly)
{
  // Both the compressing and the expanding job paste in this one string. The raw data are not
  // saved, so the comparison relies on the same seed and settings making the same samples again.
  std::string const simulation = "module_type: WaveformSimulator seed: 21 channels: 4";
  // The order of the output commands matters: everything is dropped first, then the compressed
  // products are kept. The simulator's raw fragments therefore stay out of the file, and the later
  // job has only the compressed products to expand.
  std::string const compress_job = R"(
process_name: Compress
source: { module_type: EmptyEvent maxEvents: 4 numberEventsInRun: 2 }
physics: {
  producers: {
    sim: { )" + simulation + R"( }
    daq:     { module_type: KT30ExpCompress raw_label: "sim" instance_name: "V1720" }
    pod1724: { module_type: KT30ExpCompress raw_label: "sim" instance_name: "V1724" }
    sub1720: { module_type: KT30ExpCompress raw_label: "sim" instance_name: "V1720" algorithm: "subexp0" }
    sub1724: { module_type: KT30ExpCompress raw_label: "sim" instance_name: "V1724" algorithm: "subexp1" }
  }
  compress: [ sim, daq, pod1724, sub1720, sub1724 ]
  save: [ out ]
}
outputs: { out: { module_type: EventFileOutput fileName: "compressed.evt"
                  outputCommands: [ "drop *", "keep kt30::CompressedV172x_*_*_*" ] } }
)";
  // This job reads "copied.evt", not "compressed.evt", so it can run only after the copy job, and
  // what it expands has been read and written once more in between. The analyzers stand on the end
  // path and compare the expanded products with the freshly simulated ones.
  std::string const expand_job = R"(
process_name: Expand
source: { module_type: EventFileInput fileNames: [ "copied.evt" ] }
physics: {
  producers: {
    sim: { )" + simulation + R"( }
    d1720:    { module_type: KT30ExpDecomp instance_name: "V1720" }
    d1724:    { module_type: KT30ExpDecomp compressed_label: "pod1724" instance_name: "V1724" }
    dsub1720: { module_type: KT30ExpDecomp compressed_label: "sub1720" instance_name: "V1720" }
    dsub1724: { module_type: KT30ExpDecomp compressed_label: "sub1724" instance_name: "V1724" }
  }
  analyzers: {
    c1: { module_type: FragmentCompare reference: "sim:V1720" candidate: "d1720:V1720" }
    c2: { module_type: FragmentCompare reference: "sim:V1724" candidate: "d1724:V1724" }
    c3: { module_type: FragmentCompare reference: "sim:V1720" candidate: "dsub1720:V1720" }
    c4: { module_type: FragmentCompare reference: "sim:V1724" candidate: "dsub1724:V1724" }
  }
  expand: [ sim, d1720, d1724, dsub1720, dsub1724 ]
  compare: [ c1, c2, c3, c4 ]
  trigger_paths: [ expand ]
  end_paths: [ compare ]
}
)";
  // One runner serves all the jobs and the dumps, because each finds the file of an earlier one by
  // its bare name. The fatal assertions stop the test as soon as a step has failed to deliver the
  // input of the next.
  art::test::JobRunner runner;
  auto const compressed = runner.run(compress_job);
  ASSERT_EQ(compressed.exitStatus, 0) << compressed.err;

  auto const copied = runner.run(R"(
process_name: Copy
source: { module_type: EventFileInput fileNames: [ "compressed.evt" ] }
physics: { save: [ out ] }
outputs: { out: { module_type: EventFileOutput fileName: "copied.evt" } }
)");
  ASSERT_EQ(copied.exitStatus, 0) << copied.err;

  auto const dump = runner.runProgram("eventfile-dump", {"compressed.evt"});
  ASSERT_EQ(dump.exitStatus, 0) << dump.err;
  auto const copyDump = runner.runProgram("eventfile-dump", {"copied.evt"});
  // The same events and products; only the closing line names the file.
  EXPECT_EQ(copyDump.out.substr(0, copyDump.out.rfind("copied.evt: ")),
            dump.out.substr(0, dump.out.rfind("compressed.evt: ")));
  // Product lines of the dump are indented by four spaces. The name runs from column 4 to the next
  // space; if no space follows, the length passed to substr is huge and the rest of the line is
  // taken.
  std::vector<std::string> products;
  for (std::string const& line : kt30::test::linesStartingWith(dump.out, "    ")) {
    products.push_back(line.substr(4, line.find(' ', 4) - 4));
  }
  // Four products in each of four events. The count is taken before duplicates are removed, since
  // afterwards a product absent from one event would go unnoticed.
  EXPECT_EQ(products.size(), 16u) << dump.out;
  // std::unique removes only neighbouring duplicates, so the names must be sorted first. The
  // expected list below has to be in sorted order too; being compared as a whole, it also shows
  // that nothing else was saved.
  std::sort(products.begin(), products.end());
  products.erase(std::unique(products.begin(), products.end()), products.end());
  EXPECT_EQ(products, (std::vector<std::string>{
                        "kt30::CompressedV172x_daq_V1720_Compress", "kt30::CompressedV172x_pod1724_V1724_Compress",
                        "kt30::CompressedV172x_sub1720_V1720_Compress", "kt30::CompressedV172x_sub1724_V1724_Compress"}))
    << dump.out;

  auto const expanded = runner.run(expand_job);
  ASSERT_EQ(expanded.exitStatus, 0) << expanded.err;
  // The job sets no board counts, so these totals rest on the simulator's defaults: 8 fragments in
  // 4 events are two V1720 boards, and 4 are one V1724 board.
  for (char const* agreed : {"sim:V1720 and d1720:V1720 agree in 4 events, 8 fragments",
                             "sim:V1724 and d1724:V1724 agree in 4 events, 4 fragments",
                             "sim:V1720 and dsub1720:V1720 agree in 4 events, 8 fragments",
                             "sim:V1724 and dsub1724:V1724 agree in 4 events, 4 fragments"}) {
    EXPECT_NE(expanded.err.find(agreed), std::string::npos) << agreed << "\n" << expanded.err;
  }
}

// Products no compressor writes, made by editing a compressor's product: a
// product is decoded with the decoder of the family it records, whatever its
// bias, and refused when that family is not an exponential one, when its
// code does not fit its words or its header, when its header claims more
// samples than its code or a board can hold, or when its lists disagree.
TEST(KT30ExpDecompJob, ProductsThatCannotBeExpandedAreRefused)
{
  // One row is one edit of a compressor's product, with the outcome expected of the decompressor.
  // A row that leaves out `samples` gets the default record below.
  struct Case {
    char const* what;
    char const* algorithm;  // of the compressor
    char const* edit;       // settings of the product editor
    // Each text is looked for on its own, so a message can be split around numbers that the test
    // does not fix, such as the exact count of code bits.
    std::vector<std::string> texts;  // in the failure line; none: the round trip succeeds
    // The raw record: a header and 24 samples, so event_size 16.
    char const* samples = "1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 100, 90, 80, 70, 60, 50, 40, 30, 20, 10, 0, 4095";
  };
  // The event named is the first one: the job asks for two, but the refusal ends it at event 1.
  // The two prefixes built from this text tell apart who refuses: the module's own checks before
  // decoding, or the decoder when it meets a code that does not fit.
  std::string const where = "run 1, subrun 0, event 1: edited:V1720 cannot be expanded: ";
  std::string const refusal = "KT30ExpDecomp: " + where;
  std::string const undecodable = "ExpDecode: " + where + "fragment 0: cannot decode: ";
  // The claimed samples are (event_size - 4) * 2. The default record has 24, so event_size 6
  // claims 4 and 17 claims 26. The largest 28-bit value, 268435455, claims 536870902, and 41943045
  // claims 83886082, one pair above the limit of 83886080. Constant samples cost no code bits, so
  // only that limit can refuse those claims. Adding 64 bits passes the end of the code words
  // however full the last one is. Each list has one entry, so dropping one empties it.
  std::vector<Case> const cases = {
    {"another bias", "subexp0", "bias: -7", {}},
    {"a pod product recorded as pod", "pod", "algo: 1", {}},
    {"table codes", "pod", "algo: 0",
     {refusal + "the product records the code family 0, not one of pod (1), subexp0 (2) or subexp1 (3)"}},
    {"an unknown family", "pod", "algo: 4", {refusal + "the product records the code family 4,"}},
    {"a family of no name", "subexp1", "algo: 77", {refusal + "the product records the code family 77,"}},
    {"a pod code recorded as subexp1", "pod", "algo: 3", {undecodable + "the code is of family pod, not subexp1"}},
    {"a subexp1 code recorded as subexp0", "subexp1", "algo: 2",
     {undecodable + "the code is of family subexp1, not subexp0"}},
    {"more bits than code words", "pod", "add_bits: 64",
     {refusal + "fragment 0: its bit count ", " exceeds its "}},
    {"event_size below the header", "pod", "event_size: 3",
     {refusal + "fragment 0: its stored header gives event_size 3 words, fewer than the 4-word digitizer header"}},
    {"event_size zero", "subexp0", "event_size: 0", {refusal + "fragment 0: its stored header gives event_size 0"}},
    {"fewer samples than the code holds", "pod", "event_size: 6", {undecodable}},
    {"the largest claim, on a few hundred code bits", "pod", "event_size: 268435455",
     {refusal + "fragment 0: its stored header claims event_size 268435455 words, 536870902 samples, more than the ",
      " samples that its ", " code bits can hold; nothing is put for this event"}},
    {"the largest claim, on a stored code of no bits a sample", "subexp0", "event_size: 268435455",
     {refusal + "fragment 0: its stored header claims event_size 268435455 words, 536870902 samples, more than the "
                "83886080 samples that a digitizer record can hold (its code of 64 bits spends no bits on a sample); "
                "nothing is put for this event"},
     "0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0"},
    {"a pod code of no bits a sample, claiming a sample pair past a full board", "pod", "event_size: 41943045",
     {refusal + "fragment 0: its stored header claims event_size 41943045 words, 83886082 samples, more than the "
                "83886080 samples that a digitizer record can hold"},
     "0, 0, 0, 0"},
    {"more samples than the code holds", "subexp0", "event_size: 17", {undecodable}},
    {"fewer stored headers than codes", "pod", "drop_headers: 1",
     {refusal + "its per-fragment lists disagree: 0 stored headers, 1 metadata records, 1 metadata flags, "
                "1 code vectors, 1 bit counts; nothing is put for this event"}},
    {"fewer codes than stored headers", "subexp0", "drop_codes: 1", {refusal + "its per-fragment lists disagree: 1 "
                                                                             "stored headers, ", " 0 code vectors, "}},
    {"fewer bit counts than codes", "pod", "drop_counts: 1", {refusal, " 0 bit counts"}},
    {"fewer metadata records than codes", "subexp1", "drop_metadata: 1", {refusal, " 0 metadata records, "}},
    {"fewer metadata flags than codes", "pod", "drop_flags: 1", {refusal, " 0 metadata flags, "}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    // One collection with one fragment, so the edited first fragment is the whole product and the
    // refusals can name fragment 0.
    std::string const raw = std::string{"module_type: KT30EventCheckFragmentMaker collections: [ { instance: \"V1720\" "
                                        "fragments: [ { fragment_id: 0 samples: [ "} +
                            c.samples + " ] } ] } ]";
    // The data pass from maker through comp and edited to expand, each module reading the label
    // before it. The editor keeps the instance name V1720, so the decompressor is pointed at the
    // damaged copy by its label alone.
    std::string const job = R"(
process_name: Refusals
source: { module_type: EmptyEvent maxEvents: 2 }
physics: {
  producers: {
    maker: { )" + raw + R"( }
    comp: { module_type: KT30ExpCompress raw_label: "maker" instance_name: "V1720" algorithm: ")" + c.algorithm + R"(" }
    edited: { module_type: KT30ExpDecompTestProductEditor product: "comp:V1720" )" + c.edit + R"( }
    expand: { module_type: KT30ExpDecomp compressed_label: "edited" instance_name: "V1720" }
  }
  analyzers: { cmp: { module_type: FragmentCompare reference: "maker:V1720" candidate: "expand:V1720" } }
  p1: [ maker, comp, edited, expand ]
  e1: [ cmp ]
}
)";
    art::test::JobRunner runner;
    auto const r = runner.run(job);
    // Rows without texts are the controls: they pass through the same editor and must still come
    // back exactly, which shows that a refusal elsewhere is due to the particular edit. Two events
    // of one fragment give the 2 fragments.
    if (c.texts.empty()) {
      EXPECT_EQ(r.exitStatus, 0) << r.err;
      EXPECT_NE(r.err.find("maker:V1720 and expand:V1720 agree in 2 events, 2 fragments"), std::string::npos) << r.err;
      continue;
    }
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    // The failure must be laid to the decompressor; an error in the compressor or the editor would
    // also give a failing job, but not this line.
    EXPECT_NE(r.err.find("art: job failed in module 'expand' (type 'KT30ExpDecomp') in event"), std::string::npos)
      << r.err;
    for (std::string const& text : c.texts) {
      EXPECT_NE(r.err.find(text), std::string::npos) << text << "\n" << r.err;
    }
    // libstdc++ puts this name in the message of the exception that vector::at throws. Its absence
    // shows that lists of unequal length are reported by the intended message and not by an index
    // running past the end.
    EXPECT_EQ(r.err.find("_M_range_check"), std::string::npos) << r.err;
  }
}

// No module in the job has the label "nobody", so the lookup in the event fails. The error has to
// name that label, so that a user can find the wrong setting.
TEST(KT30ExpDecompJob, AMissingProductFailsTheEvent)
{
  art::test::JobRunner runner;
  auto const r = runner.run(R"(
process_name: Missing
source: { module_type: EmptyEvent maxEvents: 1 }
physics: {
  producers: { expand: { module_type: KT30ExpDecomp compressed_label: "nobody" instance_name: "V1724" } }
  p1: [ expand ]
}
)");
  EXPECT_EQ(r.exitStatus, 1) << r.err;
  EXPECT_NE(r.err.find("art: job failed in module 'expand' (type 'KT30ExpDecomp') in event"), std::string::npos)
    << r.err;
  EXPECT_NE(r.err.find("ProductNotFound"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("nobody"), std::string::npos) << r.err;
}

// Reads the whole job text through the stream buffer, unchanged. QUARLEN_SOURCE_DIR must be
// defined by the build as a string. A file that cannot be opened gives an empty string, not an
// error.
std::string exampleJob(std::string const& name)
{
  std::ifstream in{std::string{QUARLEN_SOURCE_DIR} + "/fcl/exp/" + name};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The example jobs of fcl/exp, run as their comments say: the round trip in
// one job, and compression and decompression of an event file in two.
TEST(KT30ExpDecompJob, ExampleJobsRoundTripTheirData)
{
  art::test::JobRunner runner;
  // The option limits the job to four events, and both counts below depend on it.
  auto const roundtrip = runner.run(exampleJob("exp_roundtrip.fcl"), {"-n", "4"});
  ASSERT_EQ(roundtrip.exitStatus, 0) << roundtrip.err;
  // Six agreement lines mean one for each of six comparisons, each over all four events.
  EXPECT_EQ(kt30::test::occurrences(roundtrip.err, " agree in 4 events, "), 6u) << roundtrip.err;
  // Twelve lines in all, three for each of the four events.
  EXPECT_EQ(kt30::test::linesStartingWith(roundtrip.out, "ExpCompress pod").size(), 4u * 3u) << roundtrip.out;

  // Used by the first and the last job under the same label, so the reference can be made again
  // instead of being taken from the file.
  std::string const simulation = "module_type: WaveformSimulator seed: 3 channels: 2";
  auto const simulated = runner.run(R"(
process_name: Simulate
source: { module_type: EmptyEvent maxEvents: 3 }
physics: { producers: { daq: { )" + simulation + R"( } } simulate: [ daq ] save: [ out ] }
outputs: { out: { module_type: EventFileOutput fileName: "raw.events" } }
)");
  ASSERT_EQ(simulated.exitStatus, 0) << simulated.err;
  // The options give the example jobs their input and output files, which links the steps:
  // raw.events becomes c.events here and x.events in the next job.
  auto const compressed = runner.run(exampleJob("exp_compress.fcl"), {"-s", "raw.events", "-o", "c.events"});
  ASSERT_EQ(compressed.exitStatus, 0) << compressed.err;
  auto const expanded = runner.run(exampleJob("exp_decompress.fcl"), {"-s", "c.events", "-o", "x.events"});
  ASSERT_EQ(expanded.exitStatus, 0) << expanded.err;
  // The candidate labels unexp1720 and unexp1724 are the ones exp_decompress.fcl must give its
  // decompressors; renaming them there breaks this comparison.
  auto const compared = runner.run(R"(
process_name: Compare
source: { module_type: EventFileInput fileNames: [ "x.events" ] }
physics: {
  producers: { daq: { )" + simulation + R"( } }
  analyzers: {
    c1720: { module_type: FragmentCompare reference: "daq:V1720" candidate: "unexp1720:V1720" }
    c1724: { module_type: FragmentCompare reference: "daq:V1724" candidate: "unexp1724:V1724" }
  }
  simulate: [ daq ]
  compare: [ c1720, c1724 ]
}
)");
  ASSERT_EQ(compared.exitStatus, 0) << compared.err;
  // One agreement for each of the two analyzers, over the three events simulated at the start.
  EXPECT_EQ(kt30::test::occurrences(compared.err, " agree in 3 events, "), 2u) << compared.err;
}

}  // namespace
