// Every program of build/bin answers a user the same way: --help prints its
// usage on standard output and exits 0; an option it doesn't know prints the
// usage on standard error and exits 2, before doing any work.

#include "art/Testing/JobRunner.h"

#include <gtest/gtest.h>

#include <string>

namespace {
  class ExecutablesTest : public ::testing::TestWithParam<char const*> {};

  TEST_P(ExecutablesTest, HelpGoesToStandardOutput)
  {
    art::test::JobRunner runner;
    auto const name = std::string{GetParam()};
    auto const r = runner.runProgram(name, {"--help"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out.rfind("usage: " + name, 0), 0u) << r.out;
    EXPECT_EQ(r.err, "");
  }

  TEST_P(ExecutablesTest, UnknownOptionIsAUsageError)
  {
    art::test::JobRunner runner;
    auto const name = std::string{GetParam()};
    auto const r = runner.runProgram(name, {"--no-such-option"});
    EXPECT_EQ(r.exitStatus, 2) << r.err;
    EXPECT_NE(r.err.find("usage: " + name), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }

  INSTANTIATE_TEST_SUITE_P(EveryProgram,
                           ExecutablesTest,
                           ::testing::Values("art",
                                             "make-code-table",
                                             "eventfile-dump",
                                             "eventfile-fuzz-seeds",
                                             "bench-compression",
                                             "bench-eventfile",
                                             "bench-framework"),
                           [](auto const& info) {
                             std::string name = info.param;
                             for (char& c : name)
                               if (c == '-')
                                 c = '_';
                             return name;
                           });
}
