// The compressed product in framework jobs: one job puts it and writes an
// event file, another reads the file back with a module that only reads the
// product, and finds every field as it was put.

#include "art/Testing/JobRunner.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

std::string const write_job = R"(
process_name: Write
source: { module_type: EmptyEvent maxEvents: 6 firstRun: 3 firstEvent: 16777214 }
physics: {
  producers: { compress: { module_type: StandInProducer } }
  make: [ compress ]
  out: [ writer ]
}
outputs: { writer: { module_type: EventFileOutput fileName: "compressed.evt" } }
)";

std::string const read_job = R"(
process_name: Read
source: { module_type: EventFileInput fileNames: [ "compressed.evt" ] }
physics: {
  analyzers: { check: { module_type: StandInCheck raw_label: compress compressed_label: compress } }
  checks: [ check ]
}
)";

TEST(CompressedV172xInJobs, ReadBackFromAnEventFileAsItWasPut)
{
  art::test::JobRunner runner;
  auto const written = runner.run(write_job);
  ASSERT_EQ(written.exitStatus, 0) << written.err;

  auto const dump = runner.runProgram("eventfile-dump", {"compressed.evt"});
  ASSERT_EQ(dump.exitStatus, 0) << dump.err;
  std::istringstream lines(dump.out);
  int events = 0, products = 0;
  for (std::string line; std::getline(lines, line);) {
    events += line.find(" event ") != std::string::npos;
    products += line.find("    kt30::CompressedV172x_compress_V1720_Write ") == 0;
  }
  EXPECT_EQ(events, 6) << dump.out;
  EXPECT_EQ(products, 6) << dump.out;

  auto const read = runner.run(read_job);
  EXPECT_EQ(read.exitStatus, 0) << read.err;
  EXPECT_NE(read.err.find("6 compressed products read back intact"), std::string::npos) << read.err;
}

}  // namespace
