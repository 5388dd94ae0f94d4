// The jobs of fcl/table with table files: simulated V1720 and V1724 data of
// several runs compressed into a file that holds nothing but the compressed
// products, expanded by a later job and compared with the raw data, in
// plain and in difference mode.

#include "KT30CompressionTestSupport.h"

#include "art/Testing/JobRunner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kt30::test;

// Shows that simulated waveforms survive compression and expansion when the code tables come from
// files. Three runs are simulated once; then, for the plain and the difference mode in turn, a
// table is made for each board model, the raw files of all runs are compressed into one file, and
// a later job expands it. That job simulates the raw data again from the same settings, so the
// comparison needs no raw samples from the compressed file.
TEST(KT30CompressionRoundTrip, TableFilesGiveBackEverySampleOverSeveralRunsInBothModes)
{
  art::test::JobRunner runner;
  // The jobs name their tables without a directory, so the search variable has to point at the
  // directory that the "tables/" prefix of the -o argument writes to.
  runner.setEnv("TARNWICK_CONFIG_PATH", runner.path("tables").string());
  std::vector<std::string> const raw = simulateRuns(runner, {1, 2, 3});
  std::filesystem::create_directory(runner.path("tables"));

  struct Mode {
    char const* name;
    bool use_diffs;
  };
  for (Mode const mode : {Mode{"plain", false}, Mode{"diffs", true}}) {
    SCOPED_TRACE(mode.name);
    std::string const suffix = std::string{"_"} + mode.name + ".table";
    for (char const* instance : {"V1720", "V1724"}) {
      std::vector<std::string> args{"--instance", instance, "-o", "tables/" + std::string{instance} + suffix};
      // The table has to match the mode: one made with --diffs is paired with a compressor whose
      // use_diffs is true.
      if (mode.use_diffs) {
        args.push_back("--diffs");
      }
      makeCodeTable(runner, args, raw);
    }

    std::string const tables = std::string{"physics.producers.compressV1720.table_file: \"V1720"} + suffix +
                               "\"\n"
                               "physics.producers.compressV1724.table_file: \"V1724" + suffix + "\"\n";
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
    // Two events per run are numbered on from 1, so run 3 ends with event 6; finding it shows that
    // the job read through to its last input file.
    EXPECT_NE(listing.out.find("run 3 subrun 0 event 6"), std::string::npos) << listing.out;

    std::string const decompressTables =
      std::string{"physics.producers.decompressV1720.table_file: \"V1720"} + suffix +
      "\"\n"
      "physics.producers.decompressV1724.table_file: \"V1724" + suffix + "\"\n";
    // Only the table files are set here, not the mode: the compressed product carries the
    // difference flag itself, as its bias.
    auto const expanded =
      runner.run(tableJob("decompress_table_file.fcl", decompressTables + compareWithSimulation),
                 {"-s", std::string{"compressed_"} + mode.name + ".events", "-o", "decompressed.events"});
    ASSERT_EQ(expanded.exitStatus, 0) << expanded.err;
    expectAllAgree(expanded, 6);
  }
}

}  // namespace
