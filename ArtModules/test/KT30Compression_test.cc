// KT30Compression: entry functions, settings, what it puts for each event,
// its refusals, its performance lines and its record file.

#include "KT30CompressionTestSupport.h"

#include "Compression/Decoder.h"
#include "Compression/SymTable.h"

#include "art/Testing/JobRunner.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/exception.h"
#include "messagefacility/MessageLogger/MessageCapture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace kt30::test;
using Lines = std::vector<std::string>;

// Checks the compressor module by building it from settings text and calling its transitions
// directly, and at the end by running a whole job. Settings and table files are checked at
// construction, an event's fragments become one compressed product, and a compressor told to
// record keeps one line per fragment in a list that the end of a run writes out. That list
// outlives both module and test, so the record tests first note what it already holds. The file
// name contains the process number and is relative, so the file lies in the current test's scratch
// directory.
std::string const recordFile = "compression_stats_" + std::to_string(::getpid()) + ".txt";

// Every case runs in a scratch directory holding the small table as
// "small.table".
class Compressor : public ::testing::Test {
protected:
  // By the time this body runs, dir_ has already made itself the working directory, so tests can
  // name the table as plain "small.table" in their settings.
  Compressor() { dir_.write("small.table", smallTable); }

  static Module compressor(std::string const& settings, std::string const& label = "comp")
  {
    return Module{compressionLibrary(), "KT30Compression", label, settings};
  }

  // Modules local to a test body are destroyed before this member, which then restores the
  // previous working directory and deletes the scratch one with the files left in it.
  ScratchDirectory dir_{"kt30compression"};
};

TEST(KT30CompressionPlugin, ReportsAProducerOfLegacyThreadingWithoutConfigurationDescription)
{
  // The module type is checked by name here and by number on the next line, so renumbering the
  // enumerators would also fail the test.
  expectLegacyModuleEntryPoints(compressionLibrary(), art::ModuleType::producer, "KT30Compression_module.cc");
  EXPECT_EQ(static_cast<int>(compressionLibrary().moduleType()), 1);
}

// Each case leaves out or spoils several keys: the one reported is the
// first of them in reading order. The instance-name check comes after every
// key has been read.
TEST_F(Compressor, FirstMissingKeyInReadingOrderIsReported)
{
  struct Case {
    char const* settings;
    char const* key;
  };
  // Read downwards, the cases walk through the reading order. The fourth shows that the database
  // is the default source, since symtable_name is demanded without use_db_for_table being set. In
  // the last, V1730 without differences would be refused as an instance name, yet the bad
  // record_compression is reported first.
  Case const cases[] = {
    {"raw_label: [ 1 ]", "raw_label"},
    {"", "instance_name"},
    {"instance_name: V1720 use_db_for_table: 2", "use_db_for_table"},
    {"instance_name: V1720", "symtable_name"},
    {"instance_name: V1720 use_db_for_table: false", "table_file"},
    {"instance_name: V1720 symtable_name: v1720 table_file_path: [ 1 ]", "table_file_path"},
    {"instance_name: V1720 use_db_for_table: false table_file: \"small.table\" perf_print: 3", "use_diffs"},
    {"instance_name: V1720 use_diffs: false symtable_name: v1720 perf_print: 3 record_compression: 4",
     "perf_print"},
    {"instance_name: V1730 use_diffs: false symtable_name: v1720 record_compression: 4", "record_compression"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.settings);
    try {
      compressor(c.settings);
      ADD_FAILURE() << "the module was made";
    }
    catch (fhicl::exception const& e) {
      // The key is searched for with its quotes, so a message about "table_file_path" cannot pass
      // for one about "table_file".
      EXPECT_NE(std::string{e.what()}.find('"' + std::string{c.key} + '"'), std::string::npos) << e.what();
    }
  }
  // This goes to the library directly because the Module helper always adds a module_label of its
  // own.
  try {
    compressionLibrary().makeModule(fhicl::make_ParameterSet_from_string("instance_name: V1720 use_diffs: false"));
    ADD_FAILURE() << "made without a module_label";
  }
  catch (fhicl::exception const& e) {
    EXPECT_NE(std::string{e.what()}.find("\"module_label\""), std::string::npos) << e.what();
  }
}

TEST_F(Compressor, TheKeyOfTheSourceNotInUseIsNeverRead)
{
  // In both calls the unused key holds a nested table or a list where a string belongs, so reading
  // it would throw.
  EXPECT_NO_THROW(compressor("instance_name: V1720 use_diffs: false symtable_name: v1720 table_file: { a: 1 }"));
  EXPECT_NO_THROW(
    compressor("instance_name: V1720 use_diffs: false use_db_for_table: false table_file: \"small.table\" "
               "symtable_name: [ 1, 2 ]"));
}

// The width is the ADC width of the board model, or 16 in difference mode,
// where any instance name will do; the bias is the difference flag.
TEST_F(Compressor, InstanceNameAndModeGiveWidthAndBiasOfTheProduct)
{
  struct Case {
    char const* instance;
    bool use_diffs;
    std::size_t bits;
    int bias;
  };
  Case const cases[] = {
    {"V1720", false, 12, 0},
    {"V1724", false, 14, 0},
    {"V1720", true, 16, 1},
    {"V1730", true, 16, 1},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.instance + std::string{c.use_diffs ? " with differences" : ""});
    Module m = compressor(fileSource("small.table", std::string{"perf_print: true instance_name: "} + c.instance +
                                                      " use_diffs: " + (c.use_diffs ? "true" : "false")));
    art::EventPrincipal ep{art::EventID{1, 0, 1}};
    // An empty collection is not a missing one: a product of size zero is still put, and it
    // carries the width and the bias.
    putFragments(ep, c.instance, {});
    CapturedStream out{std::cout};
    m.produce(ep);
    auto const* product = productOf<kt30::CompressedV172x>(ep, "comp", c.instance);
    ASSERT_NE(product, nullptr);
    EXPECT_EQ(product->size(), 0u);
    EXPECT_EQ(product->getAdcBits(), c.bits);
    EXPECT_EQ(product->getBias(), c.bias);
    EXPECT_EQ(product->getAlgo(), kt30::CompressedV172x::AlgoHuffman);
    EXPECT_EQ(out.text(), "") << "no performance line without a fragment";
  }
}

TEST_F(Compressor, AnInstanceWithoutAWidthIsRefusedUnlessInDifferenceMode)
{
  // The name must match exactly: a lower-case letter or a trailing blank is enough for refusal.
  // The quotes put around it in the settings keep that blank.
  for (char const* instance : {"V1730", "v1720", "V1720 "}) {
    try {
      compressor(fileSource("small.table", std::string{"use_diffs: false instance_name: \""} + instance + "\""));
      ADD_FAILURE() << "made with instance '" << instance << "'";
    }
    catch (std::runtime_error const& e) {
      EXPECT_STREQ(e.what(), "invalid instance name given");
    }
  }
}

TEST_F(Compressor, AnUnreadableTableFileFailsConstruction)
{
  // Both symbols are given the same one-bit code "0", so a decoder could not tell them apart. This
  // file exists but is unusable, while "missing.table" does not exist; both must fail in the same
  // category and name the file.
  dir_.write("bad.table", "100 1 0\n101 1 0\n");
  for (char const* file : {"bad.table", "missing.table"}) {
    SCOPED_TRACE(file);
    try {
      compressor(fileSource(file, "instance_name: V1720 use_diffs: false"));
      ADD_FAILURE() << "the module was made";
    }
    catch (cet::exception const& e) {
      EXPECT_EQ(e.category(), "CodeTable") << e.what();
      EXPECT_NE(e.explain_self().find(file), std::string::npos) << e.what();
    }
  }
}

TEST_F(Compressor, WithoutTheCollectionNothingIsPutAndOneMessageSaysSo)
{
  Module m = compressor(fileSource("small.table", "instance_name: V1724 use_diffs: false"));
  art::EventPrincipal ep{art::EventID{3, 1, 42}};
  // The event does hold fragments under the label daq, but for the other board model, so the
  // instance name alone decides that there is nothing to code.
  putFragments(ep, "V1720", {digitizerFragment(0, 0, 42, ramp(8))});
  mf::ScopedCapture capture;
  m.produce(ep);
  EXPECT_EQ(productOf<kt30::CompressedV172x>(ep, "comp", "V1724"), nullptr);
  auto const messages = capture.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].severity, mf::Severity::Info);
  EXPECT_EQ(messages[0].category, "KT30Compression");
  EXPECT_EQ(messages[0].text, "Run 3, subrun 1, event 42 has no V1724 data.\n");
}

// Both ratios in the stream's default six significant digits, each field
// followed by one blank.
TEST_F(Compressor, PerformanceLineCharacterForCharacter)
{
  Module m = compressor(fileSource("small.table", "instance_name: V1720 use_diffs: false perf_print: true"),
                        "fast");
  art::EventPrincipal ep{art::EventID{3, 1, 42}};
  // Payload sizes follow from 16 header bytes plus two bytes per sample, in 8-byte words: 8
  // samples give 32 bytes or 4 words, 20 give 56 bytes or 7 words, and 40 give 96 bytes or 12
  // words.
  putFragments(ep, "V1720",
               {digitizerFragment(0, 0, 42, std::vector<std::uint16_t>(8, 100)),
                digitizerFragment(1, 1, 42, std::vector<std::uint16_t>(20, 100)),
                digitizerFragment(2, 2, 42, std::vector<std::uint16_t>(40, 200))});
  // The last two fields of a line are payload over code and its inverse. For the second fragment,
  // 7 words coded in 2 give 3.5 and 0.285714.
  CapturedStream out{std::cout};
  m.produce(ep);
  auto const* product = productOf<kt30::CompressedV172x>(ep, "fast", "V1720");
  ASSERT_NE(product, nullptr);
  ASSERT_EQ(product->size(), 3u);
  // 4, 7 and 12 payload words; the codes keep 2, 2 and 6 words.
  EXPECT_EQ(out.text(), "Compression fast V1720 daq 42 0 2 0.5 \n"
                        "Compression fast V1720 daq 42 1 3.5 0.285714 \n"
                        "Compression fast V1720 daq 42 2 2 0.5 \n");
  // The stored code is the bit count rounded up to whole 64-bit words: 64 bits take one word, 65
  // take two.
  for (std::size_t i = 0; i != product->size(); ++i) {
    auto const bits = product->fragmentBitCount(i);
    EXPECT_EQ(product->fragment(i).size(), (bits + 63) / 64) << "fragment " << i;
  }
}

// A record that does not fit its payload would have the coder read past it.
TEST_F(Compressor, FragmentWhoseRecordDoesNotFitItsPayloadIsRefusedNamingEventAndFragment)
{
  struct Case {
    char const* what;
    std::optional<std::uint32_t> event_size;
    std::optional<std::size_t> payload_words;
    char const* reason;
    // The ID 7 differs from the fragment's position 1 in the collection, so the message check
    // below can tell which number is reported where.
    artdaq::Fragment bad() const { return digitizerFragment(7, 1, 42, ramp(8), event_size, payload_words); }
  };
  // The sound record has 8 words of 32 bits in 4 payload words. An event_size of 40 would need 20
  // payload words, and a payload of one word holds only half of the four-word header.
  Case const cases[] = {
    {"event_size past the payload", 40, std::nullopt, "past the end of the payload"},
    {"event_size below the header", 3, std::nullopt, "smaller than the four-word"},
    {"event_size zero", 0, std::nullopt, "smaller than the four-word"},
    {"payload shorter than the header", std::nullopt, 1, "shorter than the four-word"},
    {"empty payload", std::nullopt, 0, "shorter than the four-word"},
  };
  Module m = compressor(fileSource("small.table", "instance_name: V1720 use_diffs: false record_compression: true"));
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    art::EventPrincipal ep{art::EventID{3, 1, 42}};
    // A sound fragment comes first, so the checks also show that refusing the second leaves
    // neither a product nor a record of the first. The same module then goes on to the next case.
    putFragments(ep, "V1720", {digitizerFragment(0, 0, 42, ramp(8)), c.bad()});
    try {
      m.produce(ep);
      ADD_FAILURE() << "the fragment was coded";
    }
    catch (cet::exception const& e) {
      EXPECT_EQ(e.category(), "KT30Compression");
      for (char const* text : {"run 3, subrun 1, event 42", "fragment 1 (fragment ID 7)", "daq:V1720", c.reason}) {
        EXPECT_NE(e.explain_self().find(text), std::string::npos) << text << " not in " << e.what();
      }
    }
    EXPECT_EQ(productOf<kt30::CompressedV172x>(ep, "comp", "V1720"), nullptr);
  }
  // Nothing of the refused events was recorded.
  CapturedStream err{std::cerr};
  m.endRun(3);
  // The file may also hold records of other tests in this process, so only lines of this event are
  // ruled out. The blank after 42 keeps an event such as 420 from matching.
  for (std::string const& line : linesOf(readFile(recordFile))) {
    EXPECT_NE(line.rfind("3 1 42 ", 0), 0u) << line;
  }
}

TEST_F(Compressor, WithoutATableYetNothingIsCodedAndTheExceptionSaysWhy)
{
  // The table comes from the database; run 0 is taken as already prepared,
  // so no table is read for it, and no service is asked.
  Module m = compressor("instance_name: V1720 use_diffs: false symtable_name: v1720");
  // Both passes use the same module, first before any beginRun and then after beginRun(0), which
  // leaves it without a table; each must throw before a product is put.
  for (bool begun : {false, true}) {
    SCOPED_TRACE(begun ? "after run 0 began" : "before any run");
    if (begun) {
      m.beginRun(0);
    }
    art::EventPrincipal ep{art::EventID{0, 0, 5}};
    putFragments(ep, "V1720", {digitizerFragment(0, 0, 5, ramp(8))});
    try {
      m.produce(ep);
      ADD_FAILURE() << "something was coded";
    }
    catch (cet::exception const& e) {
      EXPECT_EQ(e.category(), "KT30Compression");
      for (char const* text : {"run 0, subrun 0, event 5", "'comp'", "no code table"}) {
        EXPECT_NE(e.explain_self().find(text), std::string::npos) << text << " not in " << e.what();
      }
    }
    EXPECT_EQ(productOf<kt30::CompressedV172x>(ep, "comp", "V1720"), nullptr);
  }
}

// The record list is the process's: every end of run rewrites the file with
// all records kept since the process began, whichever compressor kept them.
class Records : public Compressor {
protected:
  // The record file as one end of run of `m` writes it; the lines from
  // before this test, written by other tests of the process, are dropped.
  Lines recordsAfterEndRun(Module& m, art::RunNumber_t run)
  {
    CapturedStream err{std::cerr};
    m.endRun(run);
    EXPECT_EQ(err.text(), "Attempting to open file: " + recordFile + "\n");
    Lines lines = linesOf(readFile(recordFile));
    EXPECT_GE(lines.size(), earlier_.size());
    EXPECT_TRUE(std::equal(earlier_.begin(), earlier_.end(), lines.begin())) << "earlier records were lost";
    // Call noteEarlierRecords first, or records of other tests stay in the result. If two lines
    // were noted and the test coded one fragment, the file has three lines and only the last is
    // returned.
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(earlier_.size()));
    return lines;
  }

  // Sets the baseline by having an end of run write the list as it stands. It must come before the
  // test codes anything, and `m` must have record_compression on, since a module without it writes
  // no file.
  void noteEarlierRecords(Module& m)
  {
    CapturedStream err{std::cerr};
    m.endRun(0);
    earlier_ = linesOf(readFile(recordFile));
  }

  // Each call makes an event of its own and drops it with the product inside; what the tests look
  // at afterwards is the record list.
  static void code(Module& m, art::EventID id, std::string const& instance, artdaq::Fragments frags)
  {
    art::EventPrincipal ep{id};
    putFragments(ep, instance, std::move(frags));
    m.produce(ep);
  }

  Lines earlier_;
};

TEST_F(Records, TheFileAfterTwoRunsHoldsTheFirstRunsRecordsToo)
{
  Module m = compressor(fileSource("small.table", "instance_name: V1720 use_diffs: false record_compression: true"));
  noteEarlierRecords(m);
  // Payloads of 4 and 7 words whose codes keep 2 words each.
  code(m, {1, 0, 5}, "V1720",
       {digitizerFragment(7, 0, 5, std::vector<std::uint16_t>(8, 100)),
        digitizerFragment(9, 1, 5, std::vector<std::uint16_t>(20, 100))});
  code(m, {1, 2, 6}, "V1720", {});
  // A record holds run, subrun, event, fragment ID, payload words and code words, so "1 0 5 7 4 2"
  // is fragment 7 of event 5 with 4 words coded in 2. Event 6 had an empty collection and leaves
  // no line.
  EXPECT_EQ(recordsAfterEndRun(m, 1), (Lines{"1 0 5 7 4 2", "1 0 5 9 7 2"}));
  code(m, {2, 0, 1}, "V1720", {digitizerFragment(3, 0, 1, std::vector<std::uint16_t>(40, 200))});
  EXPECT_EQ(recordsAfterEndRun(m, 2), (Lines{"1 0 5 7 4 2", "1 0 5 9 7 2", "2 0 1 3 12 6"}));
}

TEST_F(Records, AFileThatCannotBeOpenedGivesTwoLinesAndTheRecordsWaitForTheNextEndOfRun)
{
  Module m = compressor(fileSource("small.table", "instance_name: V1720 use_diffs: false record_compression: true"));
  noteEarlierRecords(m);
  code(m, {4, 0, 1}, "V1720", {digitizerFragment(1, 0, 1, std::vector<std::uint16_t>(8, 100))});

  std::filesystem::remove(recordFile);
  // A directory under the file's name makes opening it for writing fail whatever rights the test
  // runs with. It stays empty, so the plain remove below can clear the way for the next end of
  // run.
  std::filesystem::create_directory(recordFile);
  {
    CapturedStream err{std::cerr};
    EXPECT_NO_THROW(m.endRun(4));
    EXPECT_EQ(err.text(), "Attempting to open file: " + recordFile + "\nFailed to open the output file.\n");
  }
  std::filesystem::remove(recordFile);

  code(m, {5, 0, 1}, "V1720", {digitizerFragment(1, 0, 1, std::vector<std::uint16_t>(8, 100))});
  // The record of run 4 was not lost with the failed write: it comes first in the file that run 5
  // writes.
  EXPECT_EQ(recordsAfterEndRun(m, 5), (Lines{"4 0 1 1 4 2", "5 0 1 1 4 2"}));
}

TEST_F(Records, TwoCompressorsInOneProcessKeepEachOthersRecords)
{
  Module v1720 =
    compressor(fileSource("small.table", "instance_name: V1720 use_diffs: false record_compression: true"), "c20");
  Module v1724 =
    compressor(fileSource("small.table", "instance_name: V1724 use_diffs: true record_compression: true"), "c24");
  Module silent = compressor(fileSource("small.table", "instance_name: V1720 use_diffs: false"), "quiet");
  noteEarlierRecords(v1720);
  // The three modules take turns within each event, so the expected list shows records in the
  // order of coding, not grouped by module. Fragment ID 5 of the silent module must not appear in
  // it.
  for (std::uint32_t event : {1u, 2u}) {
    code(v1720, {6, 0, event}, "V1720", {digitizerFragment(0, 0, event, std::vector<std::uint16_t>(8, 100))});
    code(v1724, {6, 0, event}, "V1724", {digitizerFragment(2, 2, event, std::vector<std::uint16_t>(20, 100))});
    code(silent, {6, 0, event}, "V1720", {digitizerFragment(5, 0, event, std::vector<std::uint16_t>(8, 100))});
  }
  // In difference mode the V1724 samples are escaped and stored in 4 words.
  Lines const all{"6 0 1 0 4 2", "6 0 1 2 7 4", "6 0 2 0 4 2", "6 0 2 2 7 4"};
  // The end of run of either writes every record; the module without
  // records writes nothing.
  EXPECT_EQ(recordsAfterEndRun(v1720, 6), all);
  // The second end of run replaces the file instead of adding to it, so there are still four lines
  // and not eight.
  EXPECT_EQ(recordsAfterEndRun(v1724, 6), all);
  // With the file gone, finding it again after the silent module's end of run would prove that
  // this module wrote it.
  std::filesystem::remove(recordFile);
  {
    CapturedStream err{std::cerr};
    silent.endRun(6);
    EXPECT_EQ(err.text(), "");
  }
  EXPECT_FALSE(std::filesystem::exists(recordFile));
}

// ---------------------------------------------------------------------------
// A job of its own process: two compressors with records and performance
// lines over two runs of simulated data.

TEST(KT30CompressionJob, TwoCompressorsOverTwoRunsWriteEveryRecordAndOnePerformanceLinePerFragment)
{
  art::test::JobRunner runner;
  runner.writeFile("small.table", smallTable);
  // Four events at two per run give runs 3 and 4. The job is a process of its own, so its record
  // list starts empty and no baseline is needed.
  auto const r = runner.run(R"(
process_name: COMPRESS
source: { module_type: EmptyEvent maxEvents: 4 firstRun: 3 numberEventsInRun: 2 }
physics: {
  producers: {
    daq: { module_type: WaveformSimulator channels: 2 V1720_samples: 100 V1724_samples: 100 }
    c20: { module_type: KT30Compression instance_name: V1720 use_db_for_table: false table_file: "small.table"
           use_diffs: false perf_print: true record_compression: true }
    c24: { module_type: KT30Compression instance_name: V1724 use_db_for_table: false table_file: "small.table"
           use_diffs: true perf_print: true record_compression: true }
  }
  p: [ daq, c20, c24 ]
}
)");
  ASSERT_EQ(r.exitStatus, 0) << r.err;

  // Each end of run announces the file once per compressor.
  std::string announced;
  int announcements = 0;
  for (std::string const& line : linesOf(r.err)) {
    if (line.rfind("Attempting to open file: ", 0) == 0) {
      // The prefix is 25 characters long; what follows is the file name. It has to be taken from
      // the output because it contains the job's process number, not this test's.
      announced = line.substr(25);
      ++announcements;
    }
  }
  // Two compressors at the end of each of two runs make four announcements.
  EXPECT_EQ(announcements, 4) << r.err;
  ASSERT_EQ(announced.rfind("compression_stats_", 0), 0u) << announced;

  // Per event: the two V1720 boards, then the V1724 board; 2 x 100 samples
  // and the header in 52 payload words.
  Lines const records = linesOf(runner.readFile(announced));
  ASSERT_EQ(records.size(), 4u * 3u);
  Lines performance;
  for (std::string const& line : linesOf(r.out)) {
    if (line.rfind("Compression ", 0) == 0) {
      performance.push_back(line);
    }
  }
  // The path runs c20 before c24 in every event, so performance lines and records come in the same
  // order and can be compared index by index.
  ASSERT_EQ(performance.size(), records.size()) << r.out;
  for (std::size_t k = 0; k != records.size(); ++k) {
    SCOPED_TRACE(records[k]);
    std::istringstream fields{records[k]};
    unsigned run, subrun, event, fid, payload, code;
    ASSERT_TRUE(fields >> run >> subrun >> event >> fid >> payload >> code);
    std::size_t const position = k % 3;
    // With six records per run and three per event, k = 7 gives run 3 + 1 = 4, event 1 + 2 % 2 = 1
    // and position 1; event numbers start again at 1 in each run.
    EXPECT_EQ(run, 3 + k / 6);
    EXPECT_EQ(subrun, 0u);
    EXPECT_EQ(event, 1 + (k / 3) % 2);
    EXPECT_EQ(fid, position);
    EXPECT_EQ(payload, 52u);
    EXPECT_GT(code, 0u);
    EXPECT_LT(code, payload);
    std::ostringstream expected;
    // The performance line gives the place in the module's own collection, not the fragment ID:
    // the V1724 fragment has ID 2 but is alone in its collection, so 0 is printed. The ratios are
    // rebuilt from the recorded word counts, which ties the two outputs together.
    expected << "Compression " << (position < 2 ? "c20 V1720" : "c24 V1724") << " daq " << event << ' '
             << (position < 2 ? position : 0) << ' ' << double(payload) / code << ' ' << double(code) / payload
             << ' ';
    EXPECT_EQ(performance[k], expected.str());
  }
}

}  // namespace
