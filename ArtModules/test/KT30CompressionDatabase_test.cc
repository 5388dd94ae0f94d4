// The table-code modules with their tables from the run database
// (calib.compression_symtables through the DBInterface service), against
// the test server: when they look a table up, which table a run gets, what
// a failed load leaves, the "DBError" messages and categories, and jobs
// whose runs each code and decode with the table of their run.

#include "KT30CompressionTestSupport.h"

#include "ArtModules/TableSource.h"
#include "ArtServices/DBInterface.h"
#include "ArtServices/test/pg_test_server.h"
#include "Compression/Decoder.h"
#include "Compression/SymTable.h"

#include "art/Framework/Services/Registry/ActivityRegistry.h"
#include "art/Framework/Services/Registry/ServiceRegistry.h"
#include "art/Testing/JobRunner.h"
#include "canvas/Utilities/Exception.h"
#include "cetlib_except/exception.h"
#include "messagefacility/MessageLogger/MessageCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace kt30::test;
namespace pg = quarlen::pgtest;

// A third code for the symbols of the small tables.
constexpr char const* thirdTable = "100 2 00\n101 2 01\nescape 1 1\n";
// The codes 0 and 1 are distinct, so the repeated symbol 100 is what the table reader has to
// refuse, with the category "CodeTable".
constexpr char const* badTable = "100 1 0\n100 1 1\n";  // a symbol twice

// Stops just before the quoted run number, so a test can append "'7'" to pick out the lookup of
// one run, or use it alone to find them all.
std::string const lookupText = "SELECT run FROM calib.compression_symtables WHERE run < ";

// The table lookups among the messages: the first of the two statements of
// each.
std::vector<std::string> lookups(mf::ScopedCapture const& capture)
{
  std::vector<std::string> found;
  for (auto const& m : capture.messages()) {
    // With start position 0, rfind matches only at the very beginning of the text. The second
    // statement of a lookup begins with "SELECT *", so each lookup leaves one entry here.
    if (m.category == "dbi::query" && m.text.rfind(lookupText, 0) == 0) {
      found.push_back(m.text);
    }
  }
  return found;
}

std::size_t messagesOf(mf::ScopedCapture const& capture, std::string const& category)
{
  std::size_t n = 0;
  for (auto const& m : capture.messages()) {
    n += m.category == category;
  }
  return n;
}

// Each test has a fresh scratch database with an empty symbol-table table,
// and a DBInterface service (logging its SQL) that the modules reach as in
// a job.
class DatabaseSource : public ::testing::Test {
protected:
  // Runs before each test, and FailuresAndTheirCategories also calls it again for every case. It
  // therefore has to replace everything a case may have changed: the database, the service and the
  // registry entry.
  void SetUp() override
  {
    settings_ = pg::scratch_database("kt30_table_source");
    pg::test_exec("CREATE TABLE calib.compression_symtables (run integer, version text, v1720 text)",
                  settings_.database);
    db_ = std::make_shared<kt30::DBInterface>(
      fhicl::make_ParameterSet_from_string(pg::dbinterface_config(settings_, true)), activity_);
    // Drops the service of an earlier SetUp first, so that the modules reach the one connected to
    // the current scratch database.
    art::ServiceRegistry::instance().clear();
    art::ServiceRegistry::instance().addMade(db_);
  }
  // The registry is shared by the whole process, so a service left in it would still be found by
  // later tests.
  void TearDown() override { art::ServiceRegistry::instance().clear(); }

public:
  // Public, as is setTable, because the case lambdas receive a plain DatabaseSource&. A test class
  // derived from the fixture may not reach protected members through a reference to the base.
  void sql(std::string const& text) const { pg::test_exec(text, settings_.database); }
  void setTable(int run, std::string const& table) const
  {
    // Deleting first leaves exactly one row for the run, so a second call replaces the table.
    // Dollar quoting takes the line breaks of a table as they are, and an empty table becomes an
    // empty text cell, not NULL.
    sql("DELETE FROM calib.compression_symtables WHERE run = " + std::to_string(run) +
        "; INSERT INTO calib.compression_symtables VALUES (" + std::to_string(run) + ", 'v1', $t$" + table +
        "$t$)");
  }

protected:
  // A run begins as in a job: the service's watches around the module's
  // beginRun.
  void beginRun(Module& m, art::RunNumber_t run)
  {
    art::RunPrincipal rp{art::RunID{run}};
    art::ModuleDescription const md{"framework", "Framework", testProcess};
    art::Run const r{rp, md, nullptr};
    // Has to come before the module's beginRun, since the lookup asks for the newest row below the
    // run that the service holds. If the module throws, post_begin_run is not reached, and the
    // next call starts again here.
    db_->pre_begin_run(r);
    m.beginRun(run);
    db_->post_begin_run(r);
  }

  ScratchDirectory dir_{"kt30tabledb"};
  pg::settings settings_;
  art::ActivityRegistry activity_;
  // Held here as well as in the registry, so beginRun can still call the service after a case has
  // cleared the registry. Declared after activity_, which it was built with, and so released
  // before it.
  std::shared_ptr<kt30::DBInterface> db_;
};

std::vector<std::uint16_t> const probeSamples = ramp(64);

bool samplesAre(artdaq::Fragment const& f)
{
  // The four-iterator form of std::equal also compares the lengths, so a fragment with missing or
  // extra samples does not pass.
  kt30::V172xFragment const view{f};
  return std::equal(view.dataBegin(), view.dataEnd(), probeSamples.begin(), probeSamples.end());
}

// A table-code module with its table from column v1720, and whether it
// codes (or decodes) with a given table now.
struct Kind {
  char const* name;
  // Makes the module with its table taken from the given column; the table itself is read only
  // when a run begins.
  std::function<Module(std::string const& column)> make;
  // Tells by a round trip of probeSamples whether the coder the module holds now matches the given
  // table. Each call uses an event of its own, so a module can be probed repeatedly.
  std::function<bool(Module&, std::string const& table)> codesWith;
};

// Each kind is checked against a counterpart whose table is known: the compressor's product is
// decoded directly with the given table, and the decompressor is fed by a compressor that reads
// this table from a file.
Kind const kinds[] = {
  {"compressor",
   [](std::string const& column) {
     return Module{compressionLibrary(), "KT30Compression", "comp",
                   "instance_name: V1720 use_diffs: false symtable_name: " + column};
   },
   [](Module& m, std::string const& table) {
     // The event belongs to run 1 whatever run was begun last. The probe calls produce without
     // beginRun, so it shows the coder in place and causes no lookup.
     art::EventPrincipal ep{art::EventID{1, 0, 1}};
     putFragments(ep, "V1720", {digitizerFragment(0, 0, 1, probeSamples)});
     m.produce(ep);
     auto const& product = *productOf<kt30::CompressedV172x>(ep, "comp", "V1720");
     kt30::SymTable symbols;
     std::istringstream text{table};
     // Uses the same size, 4096, with which readTableFromRows reads the database cell.
     kt30::readTable(text, symbols, 4096);
     std::vector<std::uint16_t> samples(probeSamples.size());
     // A table that does not match can show in two ways: the decoder throws, or it finishes with
     // other samples. Both count as false.
     try {
       kt30::Decoder{symbols}(product.fragmentBitCount(0), product.fragment(0), samples.data(),
                              samples.data() + samples.size(), false);
     }
     catch (cet::exception const&) {
       return false;
     }
     return samples == probeSamples;
   }},
  {"decompressor",
   [](std::string const& column) {
     return Module{decompressionLibrary(), "KT30Decompression", "decomp",
                   "compressed_label: filecomp instance_name: V1720 symtable_name: " + column};
   },
   [](Module& m, std::string const& table) {
     // The stream is a temporary that is destroyed at the end of this statement, so the file is
     // written out and closed before the compressor below reads it.
     std::ofstream("probe.table") << table;
     // The label "filecomp" must equal the decompressor's compressed_label, or the decompressor
     // would not find the product.
     Module coder{compressionLibrary(), "KT30Compression", "filecomp",
                  fileSource("probe.table", "instance_name: V1720 use_diffs: false")};
     art::EventPrincipal ep{art::EventID{1, 0, 1}};
     putFragments(ep, "V1720", {digitizerFragment(0, 0, 1, probeSamples)});
     coder.produce(ep);
     // Only the module under test runs inside the try. An exception from the helper compressor
     // fails the test instead of passing for a table that does not match.
     try {
       m.produce(ep);
     }
     catch (cet::exception const&) {
       return false;
     }
     return samplesAre(productOf<artdaq::Fragments>(ep, "decomp", "V1720")->at(0));
   }},
};

// Which table is in use, among the three.
std::string tableInUse(Kind const& kind, Module& m)
{
  std::string found;
  // Tries all three tables without stopping at the first match. A result of "other" thus also
  // shows that the remaining two do not fit, while an ambiguous probe would give, say, "small and
  // other".
  for (char const* table : {smallTable, otherTable, thirdTable}) {
    if (kind.codesWith(m, table)) {
      found += found.empty() ? "" : " and ";
      // Compares addresses, not texts: the loop variable holds one of the very pointers listed
      // above.
      found += table == smallTable ? "small" : table == otherTable ? "other" : "third";
    }
  }
  return found.empty() ? "none" : found;
}

TEST_F(DatabaseSource, OneLookupPerNewRunForTheTableOfTheNewestEarlierRun)
{
  // The lookup takes the newest run strictly below the one begun: run 7 gets the row of run 6
  // (other), and run 5, begun later, gets that of run 3 (small).
  setTable(3, smallTable);
  setTable(6, otherTable);
  for (Kind const& kind : kinds) {
    SCOPED_TRACE(kind.name);
    Module m = kind.make("v1720");
    mf::ScopedCapture capture;
    beginRun(m, 7);
    beginRun(m, 7);
    EXPECT_EQ(lookups(capture), (std::vector<std::string>{lookupText + "'7' ORDER BY run DESC LIMIT 1"}));
    EXPECT_EQ(tableInUse(kind, m), "other");
    beginRun(m, 5);
    beginRun(m, 5);
    // Still only one entry per distinct run: neither the repeated begins nor the probe in between
    // asked the database again.
    EXPECT_EQ(lookups(capture), (std::vector<std::string>{lookupText + "'7' ORDER BY run DESC LIMIT 1",
                                                          lookupText + "'5' ORDER BY run DESC LIMIT 1"}));
    EXPECT_EQ(tableInUse(kind, m), "small");
  }
}

TEST_F(DatabaseSource, ATableChangedInTheDatabaseIsUsedFromTheNextRun)
{
  for (Kind const& kind : kinds) {
    SCOPED_TRACE(kind.name);
    // Removes the rows that the pass for the previous kind left behind.
    sql("DELETE FROM calib.compression_symtables");
    setTable(0, smallTable);
    Module m = kind.make("v1720");
    beginRun(m, 1);
    EXPECT_EQ(tableInUse(kind, m), "small");
    // Row 1 is the newest below run 2, so it takes effect there and not in run 1, which was
    // prepared from row 0. Changed once more below, it is seen only by run 3.
    setTable(1, otherTable);
    EXPECT_EQ(tableInUse(kind, m), "small") << "within the run";
    beginRun(m, 2);
    EXPECT_EQ(tableInUse(kind, m), "other");
    setTable(1, thirdTable);
    beginRun(m, 2);
    EXPECT_EQ(tableInUse(kind, m), "other") << "the run was prepared already";
    beginRun(m, 3);
    EXPECT_EQ(tableInUse(kind, m), "third");
  }
}

TEST_F(DatabaseSource, AFailedLoadLeavesTheRunPreparedAndTheCoderOfTheRunBefore)
{
  for (Kind const& kind : kinds) {
    SCOPED_TRACE(kind.name);
    sql("DELETE FROM calib.compression_symtables");
    setTable(0, smallTable);
    // Run 1 reads row 0 and gets the small table; run 2 reads row 1 and meets the bad one.
    setTable(1, badTable);
    Module m = kind.make("v1720");
    beginRun(m, 1);
    mf::ScopedCapture capture;
    try {
      beginRun(m, 2);
      ADD_FAILURE() << "the bad table was loaded";
    }
    catch (cet::exception const& e) {
      EXPECT_EQ(e.category(), "CodeTable") << e.what();
    }
    EXPECT_EQ(lookups(capture).size(), 1u);
    // startRun records the run before anything is loaded, so the second begin of run 2 returns
    // without a lookup and cannot fail again.
    EXPECT_NO_THROW(beginRun(m, 2));
    EXPECT_EQ(lookups(capture).size(), 1u) << "run 2 counts as prepared";
    EXPECT_EQ(tableInUse(kind, m), "small");
    // Run 3 reads this row, which shows that a failed load does not keep the module from taking a
    // good table later.
    setTable(2, otherTable);
    beginRun(m, 3);
    EXPECT_EQ(tableInUse(kind, m), "other");
  }
}

// Failures of the database source: none of them is logged, since none is a
// std::runtime_error; each leaves the run prepared.
TEST_F(DatabaseSource, FailuresAndTheirCategories)
{
  struct Case {
    char const* what;
    char const* column;
    // The run to begin; its table would come from the newest row below it.
    art::RunNumber_t run;
    // Puts the database or the service registry into the failing state, after SetUp and before the
    // module is made.
    std::function<void(DatabaseSource&)> prepare;
    char const* category;
    // A part of the message to be found in explain_self().
    char const* text;
  };
  std::vector<Case> const cases{
    {"a column that the table does not have", "v1730", 1, [](DatabaseSource& t) { t.setTable(0, smallTable); },
     "DBError", "no data for v1730@compression_symtables"},
    {"no earlier run: the rows of run 0, none", "v1720", 5, [](DatabaseSource& t) { t.setTable(5, smallTable); },
     "DBError", "no data for v1720@compression_symtables"},
    // Read as empty text, either would code the run with no table at all.
    {"a NULL cell", "v1720", 1,
     [](DatabaseSource& t) { t.sql("INSERT INTO calib.compression_symtables VALUES (0, 'v1', NULL)"); },
     "DBError", "no data for v1720@compression_symtables"},
    {"an empty cell", "v1720", 1, [](DatabaseSource& t) { t.setTable(0, ""); }, "DBError",
     "no data for v1720@compression_symtables"},
    {"two rows of the run with different tables", "v1720", 4,
     [](DatabaseSource& t) {
       // Inserts the second row directly, because setTable would delete the first. Beginning run 4
       // then finds run 3, whose two rows hold different tables.
       t.setTable(3, smallTable);
       t.sql(std::string{"INSERT INTO calib.compression_symtables VALUES (3, 'v1', $t$"} + otherTable + "$t$)");
     },
     "DBError", "2 rows of run 3 in compression_symtables hold different tables in v1720"},
    {"a cell that is not a table", "v1720", 1, [](DatabaseSource& t) { t.setTable(0, "no table"); }, "CodeTable",
     "line 1"},
    {"no such table", "v1720", 1, [](DatabaseSource& t) { t.sql("DROP TABLE calib.compression_symtables"); },
     "dbi::query", "compression_symtables"},
    {"no run database service", "v1720", 1, [](DatabaseSource&) { art::ServiceRegistry::instance().clear(); },
     "ServiceNotFound", "DBInterface"},
  };
  for (Kind const& kind : kinds) {
    for (Case const& c : cases) {
      SCOPED_TRACE(std::string{kind.name} + ": " + c.what);
      // Starts every case afresh, since earlier ones drop the table or clear the service registry.
      SetUp();
      c.prepare(*this);
      Module m = kind.make(c.column);
      mf::ScopedCapture capture;
      try {
        beginRun(m, c.run);
        ADD_FAILURE() << "a table was loaded";
      }
      catch (cet::exception const& e) {
        EXPECT_EQ(e.category(), c.category) << e.what();
        EXPECT_NE(e.explain_self().find(c.text), std::string::npos) << c.text << " not in " << e.what();
      }
      // This counts log messages, not exceptions. Several cases throw a cet::exception of category
      // "DBError", yet only a std::runtime_error makes readTableFromRows log under that name.
      EXPECT_EQ(messagesOf(capture, "DBError"), 0u);
      // Passes even with the table dropped or the service gone, because a run already recorded is
      // not looked up.
      EXPECT_NO_THROW(beginRun(m, c.run));
    }
  }
}

// What the lookup guards: a std::runtime_error on the way (the service, the
// query, the cell, the reader) is logged once and leaves unchanged; any
// other exception passes unlogged.
TEST(KT30CompressionDatabaseGuard, ARuntimeErrorIsLoggedAndRethrownAsItIs)
{
  // A type of its own: catching it below shows that the original object is rethrown, not a
  // std::runtime_error copied from it.
  struct connection_lost : std::runtime_error {
    using std::runtime_error::runtime_error;
  };
  mf::ScopedCapture capture;
  try {
    // The return type is spelled out because a lambda that only throws would be deduced to return
    // void, which does not fit the expected function type.
    kt30::readTableFromRows([]() -> kt30::db::result { throw connection_lost{"server went away"}; }, "v1720");
    ADD_FAILURE() << "nothing thrown";
  }
  catch (connection_lost const& e) {
    EXPECT_STREQ(e.what(), "server went away");
  }
  auto const messages = capture.messages();
  // Asserted, since the checks below index the first message.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].severity, mf::Severity::Error);
  EXPECT_EQ(messages[0].category, "DBError");
  EXPECT_EQ(messages[0].text, "cannot read db");

  EXPECT_THROW(kt30::readTableFromRows([]() -> kt30::db::result { throw cet::exception("dbi::query"); }, "v1720"),
               cet::exception);
  EXPECT_THROW(kt30::readTableFromRows([]() -> kt30::db::result { throw std::logic_error("bug"); }, "v1720"),
               std::logic_error);
  // Still the one message from the first call: neither of the two exceptions above added another.
  EXPECT_EQ(capture.messages().size(), 1u);
}

// ---------------------------------------------------------------------------
// Jobs of fcl/table with the database tables.

class DatabaseJobs : public ::testing::Test {
protected:
  void SetUp() override
  {
    // Creates no symbol-table table: the tests need different columns, so each creates its own.
    settings_ = pg::scratch_database("kt30_table_jobs");
    runner_.setEnv("TARNWICK_CONFIG_PATH", runner_.dir().string());
  }

  // The run database of the jobs, logging every SQL text.
  std::string database() const
  {
    // The SQL texts end up in the error output of the job, where the tests count the lookups.
    return "services.DBInterface: { " + pg::dbinterface_config(settings_, true) + " }\n";
  }
  static std::size_t count(std::string const& text, std::string const& what)
  {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
      ++n;
    }
    return n;
  }
  std::vector<std::string> withSources(std::vector<std::string> args, std::vector<std::string> const& files) const
  {
    args.push_back("-s");
    args.insert(args.end(), files.begin(), files.end());
    return args;
  }

  pg::settings settings_;
  art::test::JobRunner runner_;
};

std::string cellOf(art::test::JobRunner const& runner, std::string const& file)
{
  return "$t$" + runner.readFile(file) + "$t$";
}

// Runs 1 and 2 take the tables of run 0, run 3 those of run 2: tables from
// other data, which code these runs worse but as losslessly. The products
// of each run expand with the tables of their run; with run 0's tables the
// products of run 3 do not.
TEST_F(DatabaseJobs, EachRunCodesAndDecodesWithTheTablesOfItsRunInBothModes)
{
  std::vector<std::string> const raw = simulateRuns(runner_, {1, 2, 3});
  auto const other = runner_.run(
    std::string{"process_name: DAQ\n"
                "source: { module_type: EmptyEvent maxEvents: 2 }\n"
                "physics: { producers: { daq: { module_type: WaveformSimulator seed: 99 baseline_V1720: 1500 "
                "baseline_V1724: 5000 "} +
      simulatorSettings +
      " } } p: [ daq ] e: [ out ] }\n"
      "outputs: { out: { module_type: EventFileOutput fileName: \"other.events\" } }\n");
  ASSERT_EQ(other.exitStatus, 0) << other.err;

  std::vector<std::string> const columns{"v1720", "v1724", "v1720_diffs", "v1724_diffs"};
  for (char const* source : {"run0", "run2"}) {
    for (std::string const& column : columns) {
      // The first five letters choose the instance, so "v1720_diffs" reads V1720 as "v1720" does.
      // Its table for run 2 goes to "v1720_diffs_run2.table".
      std::vector<std::string> args{"--instance", column.substr(0, 5) == "v1720" ? "V1720" : "V1724", "-o",
                                    column + "_" + source + ".table"};
      if (column.find("diffs") != std::string::npos) {
        args.push_back("--diffs");
      }
      // The run 0 tables are made from the runs to be compressed, the run 2 tables from the data
      // with another seed and other baselines.
      makeCodeTable(runner_, args, std::string{source} == "run0" ? raw : std::vector<std::string>{"other.events"});
    }
  }
  pg::test_exec("CREATE TABLE calib.compression_symtables (run integer, version text, v1720 text, v1724 text, "
                "v1720_diffs text, v1724_diffs text)",
                settings_.database);
  for (char const* source : {"run0", "run2"}) {
    std::string values = std::string{"("} + (std::string{source} == "run0" ? "0" : "2") + ", 'v1'";
    for (std::string const& column : columns) {
      // The cells are inserted by position, so the order of columns must match that of the CREATE
      // TABLE above.
      values += ", " + cellOf(runner_, column + "_" + source + ".table");
    }
    pg::test_exec("INSERT INTO calib.compression_symtables VALUES " + values + ")", settings_.database);
  }

  for (bool const use_diffs : {false, true}) {
    SCOPED_TRACE(use_diffs ? "differences" : "plain");
    std::string const suffix = use_diffs ? "_diffs" : "";
    std::string const diffs = use_diffs ? "true" : "false";
    auto const compressed = runner_.run(
      tableJob("compress_db.fcl",
               database() + "physics.producers.compressV1720.symtable_name: \"v1720" + suffix + "\"\n" +
                 "physics.producers.compressV1724.symtable_name: \"v1724" + suffix + "\"\n" +
                 "physics.producers.compressV1720.use_diffs: " + diffs + "\n" +
                 "physics.producers.compressV1724.use_diffs: " + diffs + "\n"),
      withSources({"-o", "compressed.events"}, raw));
    ASSERT_EQ(compressed.exitStatus, 0) << compressed.err;
    // One lookup per module and run, for the run being begun.
    for (char const* run : {"'1'", "'2'", "'3'"}) {
      // Two compressors with one lookup each. The quotes around the number keep run 1 from
      // matching a run such as 10.
      EXPECT_EQ(count(compressed.err, lookupText + run), 2u) << run << "\n" << compressed.err;
    }

    std::string const decompressColumns = "physics.producers.decompressV1720.symtable_name: \"v1720" + suffix +
                                          "\"\n" + "physics.producers.decompressV1724.symtable_name: \"v1724" +
                                          suffix + "\"\n";
    auto const expanded =
      runner_.run(tableJob("decompress_db.fcl", database() + decompressColumns + compareWithSimulation),
                  {"-s", "compressed.events"});
    ASSERT_EQ(expanded.exitStatus, 0) << expanded.err;
    // Three runs of two events each.
    expectAllAgree(expanded, 6);

    // Run 0's tables from files: right for runs 1 and 2, wrong for run 3.
    std::string const fileTables = "physics.producers.decompressV1720.table_file: \"v1720" + suffix +
                                   "_run0.table\"\n" + "physics.producers.decompressV1724.table_file: \"v1724" +
                                   suffix + "_run0.table\"\n";
    // Stopping after four events covers runs 1 and 2, which were coded with run 0's tables.
    auto const firstRuns = runner_.run(tableJob("decompress_table_file.fcl", fileTables + compareWithSimulation),
                                       {"-s", "compressed.events", "-n", "4"});
    ASSERT_EQ(firstRuns.exitStatus, 0) << firstRuns.err;
    expectAllAgree(firstRuns, 4);
    auto const allRuns = runner_.run(tableJob("decompress_table_file.fcl", fileTables + compareWithSimulation),
                                     {"-s", "compressed.events"});
    // Without the limit the job goes on to run 3, coded with the tables of run 2, and the decoder
    // fails on it.
    EXPECT_NE(allRuns.exitStatus, 0);
    EXPECT_NE(allRuns.err.find("Decoder"), std::string::npos) << allRuns.err;
  }
}

// Runs need not come in order: run 5 after run 7 is a new run, with a
// lookup of its own.
TEST_F(DatabaseJobs, ARunBelowThePreviousOneIsLookedUpAgain)
{
  std::vector<std::string> const raw = simulateRuns(runner_, {7, 5});
  makeCodeTable(runner_, {"--instance", "V1720", "-o", "v1720.table"}, raw);
  makeCodeTable(runner_, {"--instance", "V1724", "-o", "v1724.table"}, raw);
  pg::test_exec("CREATE TABLE calib.compression_symtables (run integer, version text, v1720 text, v1724 text)",
                settings_.database);
  // Both rows hold the same tables, so a correct round trip cannot tell which row was used. The
  // counts of the "SELECT *" statements below do that.
  for (int const run : {4, 6}) {
    pg::test_exec("INSERT INTO calib.compression_symtables VALUES (" + std::to_string(run) + ", 'v1', " +
                    cellOf(runner_, "v1720.table") + ", " + cellOf(runner_, "v1724.table") + ")",
                  settings_.database);
  }
  auto const compressed =
    runner_.run(tableJob("compress_db.fcl", database()), withSources({"-o", "compressed.events"}, raw));
  ASSERT_EQ(compressed.exitStatus, 0) << compressed.err;
  // Two compressors times two runs.
  EXPECT_EQ(count(compressed.err, lookupText), 4u) << compressed.err;
  EXPECT_LT(compressed.err.find(lookupText + "'7'"), compressed.err.find(lookupText + "'5'")) << compressed.err;
  // The second statement of a lookup fetches the rows of the run that was found: 6 for run 7 and 4
  // for run 5, once per compressor.
  EXPECT_EQ(count(compressed.err, "SELECT * FROM calib.compression_symtables WHERE run = '6'"), 2u);
  EXPECT_EQ(count(compressed.err, "SELECT * FROM calib.compression_symtables WHERE run = '4'"), 2u);

  auto const expanded = runner_.run(tableJob("decompress_db.fcl", database() + compareWithSimulation),
                                    {"-s", "compressed.events"});
  ASSERT_EQ(expanded.exitStatus, 0) << expanded.err;
  expectAllAgree(expanded, 4);
}

}  // namespace
