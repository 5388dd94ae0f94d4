// The jobs of fcl/table with table files: simulated V1720 and V1724 data of
// several runs compressed into a file that holds nothing but the compressed
// products, expanded by a later job and compared with the raw data, in
// plain and in difference mode; and both table-code modules in one job.

#include "KT30CompressionTestSupport.h"

#include "art/Testing/JobRunner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kt30::test;

// Raw files and the tables directory are made once, then each mode passes through four steps that
// feed one another by file name: make-code-table, the compressing job, a listing of its output and
// the expanding job. A failed ASSERT leaves the whole test, so when "plain" fails there, "diffs"
// is not tried.
TEST(KT30CompressionRoundTrip, TableFilesGiveBackEverySampleOverSeveralRunsInBothModes)
{
  art::test::JobRunner runner;
  runner.setEnv("TARNWICK_CONFIG_PATH", runner.path("tables").string());
  // Two events per run, numbered on from run to run: run 1 holds events 1 and 2, run 2 holds 3 and
  // 4, run 3 holds 5 and 6. The checks for event 6 and for six events below depend on this.
  std::vector<std::string> const raw = simulateRuns(runner, {1, 2, 3});
  // Must exist before makeCodeTable, whose -o names a file inside it.
  std::filesystem::create_directory(runner.path("tables"));

  struct Mode {
    char const* name;
    bool use_diffs;
  };
  for (Mode const mode : {Mode{"plain", false}, Mode{"diffs", true}}) {
    SCOPED_TRACE(mode.name);
    // Gives names such as V1720_plain.table and V1720_diffs.table, so the tables of one mode can't
    // stand in for those of the other.
    std::string const suffix = std::string{"_"} + mode.name + ".table";
    for (char const* instance : {"V1720", "V1724"}) {
      std::vector<std::string> args{"--instance", instance, "-o", "tables/" + std::string{instance} + suffix};
      if (mode.use_diffs) {
        args.push_back("--diffs");
      }
      // Each table is made from the raw files of all three runs, the same files that are
      // compressed below.
      makeCodeTable(runner, args, raw);
    }

    std::string const tables = std::string{"physics.producers.compressV1720.table_file: \"V1720"} + suffix +
                               "\"\n"
                               "physics.producers.compressV1724.table_file: \"V1724" + suffix + "\"\n";
    // Has to match the --diffs choice above, since a table made from differences belongs to a
    // compressor that codes differences. The expanding job is given only the table names, not the
    // mode.
    std::string const diffs = mode.use_diffs ? "true" : "false";
    std::vector<std::string> compressArgs{"-o", std::string{"compressed_"} + mode.name + ".events", "-s"};
    compressArgs.insert(compressArgs.end(), raw.begin(), raw.end());
    auto const compressed = runner.run(tableJob("compress_table_file.fcl",
                                                tables + "physics.producers.compressV1720.use_diffs: " + diffs +
                                                  "\nphysics.producers.compressV1724.use_diffs: " + diffs + "\n"),
                                       compressArgs);
    ASSERT_EQ(compressed.exitStatus, 0) << compressed.err;

    // Nothing but the two compressed products per event.
    auto const listing = runner.runProgram("eventfile-dump", {std::string{"compressed_"} + mode.name + ".events"});
    ASSERT_EQ(listing.exitStatus, 0) << listing.err;
    EXPECT_EQ(listing.out.find("artdaq::Fragments"), std::string::npos) << listing.out;
    EXPECT_NE(listing.out.find("kt30::CompressedV172x_compressV1724_V1724"), std::string::npos) << listing.out;
    // The last event of the last input file, which shows that the job read through all three runs.
    EXPECT_NE(listing.out.find("run 3 subrun 0 event 6"), std::string::npos) << listing.out;

    std::string const decompressTables =
      std::string{"physics.producers.decompressV1720.table_file: \"V1720"} + suffix +
      "\"\n"
      "physics.producers.decompressV1724.table_file: \"V1724" + suffix + "\"\n";
    // The compressed file no longer holds the raw fragments, so the appended settings simulate
    // them again under "daq" as the reference for both comparisons.
    auto const expanded =
      runner.run(tableJob("decompress_table_file.fcl", decompressTables + compareWithSimulation),
                 {"-s", std::string{"compressed_"} + mode.name + ".events", "-o", "decompressed.events"});
    ASSERT_EQ(expanded.exitStatus, 0) << expanded.err;
    // Six events make 12 V1720 fragments, from two boards, and 6 V1724 fragments, from one.
    expectAllAgree(expanded, 6);
  }
}

// Both table-code plug-ins loaded into one process share one copy of their
// table source: under the sanitizers, with every one-definition-rule
// violation reported, the job that compresses and expands with a table file
// ends clean and gets every sample back.
TEST(KT30CompressionRoundTrip, OneJobLoadsBothTableCodeModulesWithOneDefinitionOfEach)
{
  art::test::JobRunner runner;
  // Level 2 also reports duplicate globals of equal size, which level 1 lets pass; two plug-ins
  // built from the same source would have just such duplicates.
  runner.setEnv("ASAN_OPTIONS", "detect_odr_violation=2:halt_on_error=1:detect_leaks=1");
  runner.setEnv("UBSAN_OPTIONS", "halt_on_error=1:print_stacktrace=1");
  runner.setEnv("TARNWICK_CONFIG_PATH", runner.path("tables").string());
  std::vector<std::string> const raw = simulateRuns(runner, {1});
  std::filesystem::create_directory(runner.path("tables"));
  for (char const* instance : {"V1720", "V1724"}) {
    makeCodeTable(runner, {"--instance", instance, "-o", "tables/" + std::string{instance} + ".table"}, raw);
  }

  // The raw file is the input here, so its own "daq" fragments serve as the reference and nothing
  // is simulated again. In the path, the compressors must come before the decompressors that read
  // their products. The V1724 modules need their instance and label set, while the V1720 pair
  // keeps what the included table gives.
  auto const r = runner.run(tableJob("table_modules.fcl", R"(
process_name: TableRoundTrip
source: { module_type: EventFileInput fileNames: [] }
physics: {
  producers: {
    compressV1720: @local::table_file_compressor
    compressV1724: @local::table_file_compressor
    decompressV1720: @local::table_file_decompressor
    decompressV1724: @local::table_file_decompressor
  }
  analyzers: {
    cmp20: { module_type: FragmentCompare reference: "daq:V1720" candidate: "decompressV1720:V1720" }
    cmp24: { module_type: FragmentCompare reference: "daq:V1724" candidate: "decompressV1724:V1724" }
  }
  roundtrip: [ compressV1720, compressV1724, decompressV1720, decompressV1724 ]
  compare: [ cmp20, cmp24 ]
}
physics.producers.compressV1720.table_file: "V1720.table"
physics.producers.compressV1724.instance_name: "V1724"
physics.producers.compressV1724.table_file: "V1724.table"
physics.producers.decompressV1720.table_file: "V1720.table"
physics.producers.decompressV1724.compressed_label: "compressV1724"
physics.producers.decompressV1724.instance_name: "V1724"
physics.producers.decompressV1724.table_file: "V1724.table"
)"),
                            {"-s", raw.front()});
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  // Searched for even after exit status 0, so that a report which left the status alone still
  // fails the test.
  for (char const* report : {"AddressSanitizer", "LeakSanitizer", "runtime error"}) {
    EXPECT_EQ(r.err.find(report), std::string::npos) << r.err;
  }
  // One run of two events: 4 V1720 fragments and 2 V1724 fragments.
  expectAllAgree(r, 2);
}

}  // namespace
