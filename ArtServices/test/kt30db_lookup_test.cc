// Run-keyed lookups and inserts against the test server, with the SQL they
// send read from the verbose log.

#include "ArtServices/kt30db_interface.h"
#include "ArtServices/test/failure.h"
#include "ArtServices/test/pg_test_server.h"

#include "messagefacility/MessageLogger/MessageCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using quarlen::pgtest::failure;
using quarlen::pgtest::rows;
using quarlen::pgtest::test_exec;

// The client as the service sees it: the current run is set from outside.
struct client : kt30::db::interface {
  // The last argument turns on verbose logging, which sql_of() depends on. Without it no statement
  // would be logged, and the checks that nothing was sent would pass whatever the client did.
  explicit client(quarlen::pgtest::settings const& s)
    : interface{s.host, s.port, s.database, s.user, s.password, "", "5432", true}
  {}
  using interface::set_current_run;
};

// Keeps the order of sending, so tests can compare by position. Retry notices carry the same
// category but are logged as errors, so the severity test keeps them out of the list.
std::vector<std::string> sql_of(mf::ScopedCapture const& capture)
{
  std::vector<std::string> out;
  for (auto const& m : capture.messages())
    if (m.category == "dbi::query" && m.severity == mf::Severity::Info)
      out.push_back(m.text);
  return out;
}

// One database for the whole program, with a run-keyed table whose columns
// are not in name order.
class Lookups : public ::testing::Test {
protected:
  // Runs once, before the first fixture object exists. The tables therefore outlive each test, and
  // a test that writes must clear its table first.
  static void SetUpTestSuite()
  {
    // Must come first: exec() takes the database name from settings_, and so does every later c_.
    settings_ = quarlen::pgtest::scratch_database("kt30db_lookups");
    exec("CREATE TABLE calib.compression_symtables "
         "(version text, run integer, v1720 text, alpha text)");
    // Run 99 exists only as beta, between alpha runs 98 and 100, so a lookup with a version and
    // one without give different answers. Run 120 has two alpha rows, so one run can yield
    // several. The doubled quote stores o'brien, which tests quoting in the version condition.
    exec("INSERT INTO calib.compression_symtables VALUES "
         "('alpha', 98, 'a98', 'x'), ('alpha', 100, 'a100', 'x'), ('alpha', 105, 'a105', 'x'), "
         "('beta', 99, 'b99', 'y'), ('alpha', 120, 't1', 'x'), ('alpha', 120, 't2', 'z'), "
         "('o''brien', 50, 'ob', 'q')");
    exec("CREATE TABLE calib.copy (symtab text, version text, run integer)");
  }
  static rows exec(std::string const& sql) { return test_exec(sql, settings_.database); }

  static quarlen::pgtest::settings settings_;
  // A new client for each test, so the current run starts at -1 and no test inherits it from
  // another.
  client c_{settings_};
};

quarlen::pgtest::settings Lookups::settings_;

std::string const table = "calib.compression_symtables";

TEST_F(Lookups, LatestRunIsStrictlyBelow)
{
  // An empty version means that rows of any version count.
  struct lookup {
    int run;
    char const* version;
    int expected;
  };
  // Below 100 the newest run is 99, but for alpha it is 98, since 99 is beta. A run equal to the
  // argument does not count: 50 is the lowest run, so asking with 50 gives 0, the same answer as
  // for the unknown version gamma.
  lookup const cases[] = {
    {100, "", 99},       {100, "alpha", 98}, {99, "", 98},     {98, "", 50},
    {50, "", 0},         {106, "", 105},     {106, "beta", 99}, {1000, "gamma", 0},
    {51, "o'brien", 50}, {-1, "", 0},
  };
  for (auto const& l : cases) {
    SCOPED_TRACE(std::to_string(l.run) + " " + l.version);
    EXPECT_EQ(c_.latest_run(l.run, table, l.version), l.expected);
  }
}

TEST_F(Lookups, StatementShapes)
{
  mf::ScopedCapture capture;
  auto const plain = c_.latest(123, table, "");
  auto const versioned = c_.latest(123, table, "alpha");
  // Each latest() sends two statements: the first finds the run, here 120 for 123, and the second
  // reads all rows of that run. The version has to restrict both, or the second could return rows
  // of other versions.
  EXPECT_EQ(sql_of(capture),
            (std::vector<std::string>{
              "SELECT run FROM calib.compression_symtables WHERE run < '123' ORDER BY run DESC "
              "LIMIT 1",
              "SELECT * FROM calib.compression_symtables WHERE run = '120'",
              "SELECT run FROM calib.compression_symtables WHERE run < '123' AND version = "
              "'alpha' ORDER BY run DESC LIMIT 1",
              "SELECT * FROM calib.compression_symtables WHERE run = '120' AND version = "
              "'alpha'"}));
  EXPECT_EQ(plain.rows(), 2u);
  EXPECT_EQ(versioned.rows(), 2u);
}

TEST_F(Lookups, LatestReturnsEveryColumnOfTheNewestEarlierRun)
{
  auto const r = c_.latest(101, table, "");
  EXPECT_EQ(r.table_name(), table);
  // The table was created as version, run, v1720, alpha; the result lists the names sorted.
  EXPECT_EQ(r.column_names(), (std::vector<std::string>{"alpha", "run", "v1720", "version"}));
  ASSERT_EQ(r.rows(), 1u);
  EXPECT_EQ(r.get<int>("run", 0), 100);
  EXPECT_EQ(r.get<std::string>("v1720", 0), "a100");

  // Rows of other versions are ignored by both statements.
  auto const beta = c_.latest(101, table, "beta");
  // The newest beta run below 101 is 99. Had the first statement ignored the version, it would
  // have chosen run 100, which has no beta row.
  ASSERT_EQ(beta.rows(), 1u);
  EXPECT_EQ(beta.get<std::string>("v1720", 0), "b99");

  // run() matches the run exactly: 99 exists only as beta, so alpha finds nothing and does not
  // fall back to 98.
  auto const exact = c_.run(99, table, "alpha");
  EXPECT_TRUE(exact.empty());
  EXPECT_EQ(exact.table_name(), table);
}

TEST_F(Lookups, NoEarlierRunReadsRunZero)
{
  mf::ScopedCapture capture;
  auto const r = c_.latest(50, table, "");
  EXPECT_TRUE(r.empty());
  EXPECT_EQ(r.columns(), 4u); // the table's columns are still there
  EXPECT_EQ(r.table_name(), table);
  ASSERT_EQ(sql_of(capture).size(), 2u);
  EXPECT_EQ(sql_of(capture)[1], "SELECT * FROM calib.compression_symtables WHERE run = '0'");
}

TEST_F(Lookups, TwoArgumentFormsUseTheCurrentRun)
{
  mf::ScopedCapture capture;
  EXPECT_EQ(c_.current_run(), -1);
  EXPECT_TRUE(c_.latest(table, "").empty()); // before the first run: below -1
  c_.set_current_run(106);
  EXPECT_EQ(c_.latest(table, "").get<std::string>("v1720", 0), "a105");
  EXPECT_EQ(c_.latest_run(table, "beta"), 99);
  c_.set_current_run(105);
  // current() accepts the run itself, so 105 finds a105, where latest() would go back to run 100.
  EXPECT_EQ(c_.current(table, "").get<std::string>("v1720", 0), "a105");
  auto const sql = sql_of(capture);
  ASSERT_GE(sql.size(), 3u);
  EXPECT_EQ(sql[0], "SELECT run FROM calib.compression_symtables WHERE run < '-1' ORDER BY run "
                    "DESC LIMIT 1");
  // Each latest() logs two statements, so index 2 is the first one sent after the run was set to
  // 106.
  EXPECT_EQ(sql[2], "SELECT run FROM calib.compression_symtables WHERE run < '106' ORDER BY run "
                    "DESC LIMIT 1");
}

TEST_F(Lookups, TableNamesMustBeSqlNames)
{
  mf::ScopedCapture capture;
  // The name goes into the SQL unquoted, so its form is checked first: at most one dot, no empty
  // part, no leading digit, and no blanks or quotes.
  for (std::string const bad : {"", "calib.t;DROP TABLE calib.copy", "t WHERE true --",
                                "a.b.c", "1abc", "\"quoted\"", "calib.", ".t", "t t"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(failure([&] { c_.latest_run(5, bad, ""); }).first, "dbi::query");
    EXPECT_EQ(failure([&] { c_.run(5, bad, ""); }).first, "dbi::query");
    EXPECT_EQ(failure([&] { c_.latest(5, bad, ""); }).first, "dbi::query");
  }
  EXPECT_TRUE(sql_of(capture).empty()); // nothing was sent
  for (std::string const good : {"compression_symtables", "calib.compression_symtables",
                                 "CALIB.Compression_Symtables", "_t1$"}) {
    SCOPED_TRACE(good);
    // An accepted name may still be unknown to the server. Either outcome shows that the name
    // passed the check and was sent.
    auto const [category, message] = failure([&] { c_.run(5, good, ""); });
    EXPECT_TRUE(category == "no exception" || message.rfind("undefined table: ", 0) == 0)
      << category << ": " << message;
  }
}

TEST_F(Lookups, VersionWithNulIsRefusedNotCut)
{
  // Cut at the NUL, the version would read as "alpha" and find its rows.
  std::string const version{"alpha\0beta", 10};
  mf::ScopedCapture capture;
  for (auto const& lookup : std::vector<std::function<void()>>{
         [&] { c_.latest_run(101, table, version); }, [&] { c_.run(100, table, version); },
         [&] { c_.latest(101, table, version); }}) {
    // The quoting error reaches the caller under its own category, not as dbi::query.
    EXPECT_EQ(failure(lookup),
              std::make_pair(std::string{"dbi::quote"},
                             std::string{"a value contains a NUL character"}));
  }
  EXPECT_TRUE(sql_of(capture).empty());
}

TEST_F(Lookups, InsertWritesColumnsInNameOrder)
{
  exec("DELETE FROM calib.copy");
  auto source = c_.query("SELECT run, symtab, version FROM (VALUES "
                         "(5, 'abc', 'alpha'), (6, 'it''s {a,b}', 'alpha')) "
                         "AS t (run, symtab, version) ORDER BY run",
                         false);
  // A plain query leaves the table name empty, and insert() takes its target from there.
  source.set_table_name("calib.copy");
  mf::ScopedCapture capture;
  auto const out = c_.insert(source, "alpha");
  EXPECT_EQ(out.table_name(), "insert_results");
  // Every value is quoted, integers too, and the apostrophe is doubled. The explicit column list
  // matters because the table's own order is symtab, version, run.
  EXPECT_EQ(sql_of(capture),
            (std::vector<std::string>{"INSERT INTO calib.copy (run,symtab,version) VALUES "
                                      "('5','abc','alpha'),('6','it''s {a,b}','alpha');"}));
  EXPECT_EQ(out.query(), sql_of(capture).at(0));
  // Committed and unchanged, seen from another connection.
  EXPECT_EQ(exec("SELECT run, symtab, version FROM calib.copy ORDER BY run"),
            (rows{{"5", "abc", "alpha"}, {"6", "it's {a,b}", "alpha"}}));
}

TEST_F(Lookups, InsertRefusesBeforeSending)
{
  exec("DELETE FROM calib.copy");
  auto const named = [&](std::string const& sql, std::string const& name) {
    // Without autocommit, so the DELETE used below for a result without columns changes nothing
    // lasting.
    auto r = c_.query(sql, false);
    r.set_table_name(name);
    return r;
  };
  auto const good = named("SELECT 5 AS run, 'a' AS symtab, 'alpha' AS version", "calib.copy");
  auto const unnamed = c_.query("SELECT 5 AS run, 'alpha' AS version", false);
  // The ordering makes beta, in the second row, the first mismatch that insert() meets, so the
  // expected message is fixed.
  auto const mixed = named("SELECT 5 AS run, 'alpha' AS version UNION ALL SELECT 6, 'beta' "
                           "UNION ALL SELECT 7, 'gamma' ORDER BY run",
                           "calib.copy");
  auto const no_version = named("SELECT 5 AS run", "calib.copy");
  auto const no_rows = named("SELECT 5 AS run, 'alpha' AS version WHERE false", "calib.copy");
  auto const no_columns = named("DELETE FROM calib.copy", "calib.copy");
  auto const bad_table = named("SELECT 5 AS run, 'alpha' AS version", "calib.copy (run) --");
  auto const bad_column =
    named("SELECT 5 AS \"run) VALUES ('1'); --\", 'alpha' AS version", "calib.copy");

  struct refusal {
    char const* name;
    kt30::db::result const* r;
    char const* version;
    char const* category;
    char const* message; // the whole message, or empty to check the category alone
  };
  // The first case breaks two rules at once, no version and no table name, and so pins which is
  // checked first. "alph" is a prefix of "alpha" and must still be refused.
  refusal const cases[] = {
    {"empty version first", &unnamed, "", "dbi::insert", "version argument is required"},
    {"table name unset", &unnamed, "alpha", "dbi::insert",
     "table name unset (probably not the output of a simple query)"},
    {"first differing version", &mixed, "alpha", "dbi::insert",
     "version in table beta) does not agree with the specified alpha"},
    {"versions compare whole", &good, "alph", "dbi::insert",
     "version in table alpha) does not agree with the specified alph"},
    {"no version column", &no_version, "alpha", "dbi::get", "no cell (version,0) in table calib.copy"},
    {"no rows", &no_rows, "alpha", "dbi::insert", ""},
    {"no columns", &no_columns, "alpha", "dbi::insert", ""},
    {"table name not an SQL name", &bad_table, "alpha", "dbi::insert", ""},
    {"column name not an SQL name", &bad_column, "alpha", "dbi::insert", ""},
  };
  // Starts after the sources are built, so their own queries are not counted.
  mf::ScopedCapture capture;
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto const [category, message] = failure([&] { c_.insert(*c.r, c.version); });
    EXPECT_EQ(category, c.category) << message;
    if (*c.message) {
      EXPECT_EQ(message, c.message);
    }
  }
  EXPECT_TRUE(sql_of(capture).empty());
  EXPECT_TRUE(exec("SELECT * FROM calib.copy").empty());
}

TEST_F(Lookups, InsertOfTheSameTableTwiceMeetsTheServer)
{
  // Rows read with run() go back into their own table.
  exec("CREATE TABLE IF NOT EXISTS calib.keyed (run integer PRIMARY KEY, version text)");
  exec("DELETE FROM calib.keyed");
  exec("INSERT INTO calib.keyed VALUES (1, 'alpha')");
  // run() has already set the table name, so the result can go to insert() as it is.
  auto const r = c_.run(1, "calib.keyed", "alpha");
  auto const [category, message] = failure([&] { c_.insert(r, "alpha"); });
  EXPECT_EQ(category, "dbi::query");
  // The duplicate key is found by the server, not by insert(), and comes back under the general
  // prefix.
  EXPECT_EQ(message.rfind("sql error: ", 0), 0u) << message;
}

} // namespace
