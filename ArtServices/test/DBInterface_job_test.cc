// The DBInterface service in real framework jobs.

#include "ArtServices/test/pg_test_server.h"

#include "art/Testing/JobRunner.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Keeps the lines that start with "DBProbe " and drops the framework's own output. Searching
// backwards from position 0 can match only at the start of a line.
std::vector<std::string> probe_lines(std::string const& out)
{
  std::vector<std::string> lines;
  std::istringstream in{out};
  for (std::string line; std::getline(in, line);)
    if (line.rfind("DBProbe ", 0) == 0)
      lines.push_back(line);
  return lines;
}

// Four events at two per run, starting at run 7, give runs 7 and 8. Each run contributes four
// probe lines, and beginJob one more, which makes nine. The write server is the same server as the
// read one, yet it counts as a second connection.
TEST(DBInterfaceJob, FollowsTheRunAndDropsConnectionsAtRunBoundaries)
{
  // The probe counts connections by user, so this test works under a role of its own.
  auto const s = quarlen::pgtest::scratch_role("dbinterface_job");
  art::test::JobRunner runner;
  auto const r = runner.run(R"(
process_name: DBJOB
services: { DBInterface: { )" + quarlen::pgtest::dbinterface_config(s) +
                            " write_hostname: \"" + s.host + "\" write_port: \"" + s.port +
                            R"(" } }
source: { module_type: EmptyEvent maxEvents: 4 firstRun: 7 numberEventsInRun: 2 }
physics: { analyzers: { probe: { module_type: DBProbe role: ")" +
                            s.user + R"(" } } e: [ probe ] }
)");
  // Without a clean exit the comparison below would say little, so the test stops here and shows
  // the job's error output.
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  // After each beginRun and event the probe has used both connections; after
  // postBeginRun and preEndRun none is left.
  EXPECT_EQ(probe_lines(r.out), (std::vector<std::string>{
                                  "DBProbe beginJob run=-1 connections=0",
                                  "DBProbe beginRun 7 run=7 connections=0",
                                  "DBProbe event run=7 connections=0",
                                  "DBProbe event run=7 connections=2",
                                  "DBProbe endRun 7 run=7 connections=0",
                                  "DBProbe beginRun 8 run=8 connections=0",
                                  "DBProbe event run=8 connections=0",
                                  "DBProbe event run=8 connections=2",
                                  "DBProbe endRun 8 run=8 connections=0",
                                }))
    << r.out << r.err;
}

TEST(DBInterfaceJob, MissingSettingsFailTheJobNamingTheFirstKey)
{
  // Only the database and the user are configured, so both "password" and "hostname" are missing.
  auto const& s = quarlen::pgtest::server();
  art::test::JobRunner runner;
  auto const r = runner.run(R"(
process_name: DBJOB
services: { DBInterface: { database: ")" + s.database + R"(" user: ")" + s.user + R"(" } }
source: { module_type: EmptyEvent maxEvents: 1 }
)");
  // The service is configured but no module uses it, so the failure has to come from making the
  // service itself.
  EXPECT_NE(r.exitStatus, 0);
  EXPECT_NE(r.err.find("password"), std::string::npos) << r.err;
  // Reading stops at the first missing key. "password" is read before "hostname", so the later key
  // must not appear in the error output.
  EXPECT_EQ(r.err.find("hostname"), std::string::npos) << r.err;
}

} // namespace
