// The result table built from real server results.

#include "ArtServices/kt30db_result.h"
#include "ArtServices/test/failure.h"
#include "ArtServices/test/pg_test_server.h"

#include <boost/token_functions.hpp>
#include <gtest/gtest.h>
#include <pqxx/connection>
#include <pqxx/nontransaction>
#include <pqxx/result>

#include <climits>
#include <memory>

namespace kt30::db {
// Reads the split elements straight from cells_, looked up by column name first and by row second.
// at() throws for an unknown name or row, so a wrong lookup fails the case. The reference is valid
// only as long as r lives.
struct result_test_access {
  static std::vector<std::string> const& elements(result const& r, std::string const& column,
                                                  std::size_t row)
  {
    return r.cells_.at(column).at(row).second;
  }
};
} // namespace kt30::db

namespace {

using kt30::db::result;
using quarlen::pgtest::failure;
using quarlen::pgtest::server;

// One connection for all cases; each statement's result is turned into a table.
result select(std::string const& sql)
{
  // Opened by the first call and kept for the whole program, so session state such as a temporary
  // table carries over from one select() to the next. The pointer is const but the connection
  // behind it is not, which nontransaction needs.
  static auto const c = [] {
    auto const& s = server();
    return std::make_unique<pqxx::connection>(
      quarlen::pgtest::connection_string(s.host, s.port, s.user, s.password, s.database));
  }();
  // Each statement commits by itself. n ends when select() returns or throws, which frees the
  // connection for the next call, as libpqxx allows one open transaction object per connection.
  pqxx::nontransaction n{*c};
  return result{n.exec(sql)};
}

TEST(ResultTable, ColumnsAreOrderedByNameNotByStatement)
{
  // ORDER BY fixes the row order, which UNION ALL alone does not promise.
  auto const r = select("SELECT 5 AS run, 'alpha' AS version, 'x' AS data "
                        "UNION ALL SELECT 6, 'beta', 'y' ORDER BY run");
  EXPECT_EQ(r.query(), "SELECT 5 AS run, 'alpha' AS version, 'x' AS data "
                       "UNION ALL SELECT 6, 'beta', 'y' ORDER BY run");
  ASSERT_EQ(r.columns(), 3u);
  EXPECT_EQ(r.column_names(), (std::vector<std::string>{"data", "run", "version"}));
  EXPECT_EQ(r.column_name(0), "data");
  EXPECT_EQ(r.column_name(1), "run");
  EXPECT_EQ(r.column_name(2), "version");
  EXPECT_EQ(r.rows(), 2u);
  EXPECT_FALSE(r.empty());
  // A numeric column is a position in the sorted names, not in the statement: run comes first in
  // the SELECT but is column 1, after data.
  EXPECT_EQ(r.get<int>(1, 0), 5);
  EXPECT_EQ(r.get<int>("run", 1), 6);
  EXPECT_EQ(r.get<std::string>(0, 1), "y");
  EXPECT_EQ(r.get<std::string>("version", 0), "alpha");
  EXPECT_TRUE(r.table_name().empty());
}

TEST(ResultTable, ByteWiseNameOrder)
{
  // Upper case sorts before lower case in byte order, so "B" leads. "a" precedes "a b" as its
  // prefix, and "a b" precedes "ab" because a space is less than 'b'.
  auto const r = select("SELECT 1 AS \"ab\", 2 AS \"a\", 3 AS \"B\", 4 AS \"a b\"");
  EXPECT_EQ(r.column_names(), (std::vector<std::string>{"B", "a", "a b", "ab"}));
  EXPECT_TRUE(r.check_cell("a b", 0));
  EXPECT_FALSE(r.check_cell("A", 0)); // names are case-sensitive
}

TEST(ResultTable, ColumnsWithoutRows)
{
  // The server still describes the columns of a SELECT that yields no row, so the names are known
  // although no cell exists.
  auto const r = select("SELECT 1 AS run, 'v' AS version WHERE false");
  EXPECT_EQ(r.columns(), 2u);
  EXPECT_EQ(r.column_names(), (std::vector<std::string>{"run", "version"}));
  EXPECT_EQ(r.rows(), 0u);
  EXPECT_TRUE(r.empty());
  EXPECT_FALSE(r.check_cell("run", 0));
  EXPECT_FALSE(r.check_cell(0, 0));
  EXPECT_EQ(failure([&] { r.get<int>("run", 0); }),
            std::make_pair(std::string{"dbi::get"}, std::string{"no cell (run,0)"}));
}

TEST(ResultTable, StatementWithoutResultColumns)
{
  // IF NOT EXISTS lets the case run again in one process, where the shared session still has the
  // table. The INSERT has no RETURNING clause, so its result has no columns at all.
  select("CREATE TEMPORARY TABLE IF NOT EXISTS no_columns (x int)");
  auto const r = select("INSERT INTO no_columns VALUES (1)");
  EXPECT_EQ(r.columns(), 0u);
  EXPECT_EQ(r.rows(), 0u);
  EXPECT_TRUE(r.empty());
  EXPECT_TRUE(r.column_names().empty());
  EXPECT_EQ(failure([&] { r.column_name(0); }),
            std::make_pair(std::string{"dbi::set"}, std::string{"column 0 does not exist"}));
}

TEST(ResultTable, TextConversions)
{
  struct conversion {
    char const* sql_value;
    bool converts;
    int value;
  };
  // The accepted values include both ends of the int range, and 2147483648 is one past the upper
  // end. Blanks on either side are not skipped, and a fraction is rejected rather than cut to 4.
  conversion const cases[] = {
    {"'42'", true, 42},
    {"'+17'", true, 17},
    {"'-2147483648'", true, INT_MIN},
    {"'2147483647'", true, INT_MAX},
    {"'2147483648'", false, 0},
    {"' 5'", false, 0},
    {"'5 '", false, 0},
    {"''", false, 0},
    {"NULL", false, 0},
    {"'4.5'", false, 0},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.sql_value);
    // sql_value brings its own SQL quotes, so that NULL can stand among the cases as a real null
    // and not as the word.
    auto const r = select(std::string{"SELECT "} + c.sql_value + "::text AS v");
    if (c.converts) {
      EXPECT_EQ(r.get<int>("v", 0), c.value);
    }
    else {
      // NULL and '' end here too: their cell exists with an empty text, so the error is a bad cast
      // and not "no cell".
      EXPECT_EQ(failure([&] { r.get<int>("v", 0); }),
                std::make_pair(std::string{"dbi::get"},
                               std::string{"bad cast in (v,0): bad lexical cast: source type "
                                           "value could not be interpreted as target"}));
    }
  }
}

TEST(ResultTable, TextIsKeptUnchangedAndNullIsEmpty)
{
  auto const r = select("SELECT '  padded  '::text AS a, NULL::text AS b, '{1,2}'::text AS c");
  EXPECT_EQ(r.get<std::string>("a", 0), "  padded  ");
  EXPECT_EQ(r.get<std::string>("b", 0), "");
  EXPECT_EQ(r.get<std::string>("c", 0), "{1,2}");
}

TEST(ResultTable, BraceTextsSplitIntoElements)
{
  struct brace {
    char const* text;
    std::vector<std::string> elements;
  };
  // Only the outermost braces are removed and the rest is split at commas, so "{{1,2},{3,4}}"
  // gives "{1", "2}", "{3" and "4}". Double quotes protect a comma and are dropped, a backslash
  // does the same for one character, and blanks stay. A text that is not a brace text has no
  // elements, just like "{}".
  brace const cases[] = {
    {"{1,2,3}", {"1", "2", "3"}},
    {"{}", {}},
    {"{a,}", {"a", ""}},
    {"{ a , b }", {" a ", " b "}},
    {"{\"x,y\",z}", {"x,y", "z"}},
    {"{{1,2},{3,4}}", {"{1", "2}", "{3", "4}"}},
    {"{\"x,y\",NULL}", {"x,y", "NULL"}},
    {"{a\\,b}", {"a,b"}},
    {"{", {}},      // one character is never a brace text
    {"{a\\", {}},  // not closed
    {"a{b}", {}},   // not opened at the start
    {"plain", {}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    // Dollar quoting passes backslashes and quotes to the server unchanged, so the cell holds
    // exactly c.text.
    auto const r = select(std::string{"SELECT $q$"} + c.text + "$q$::text AS v");
    EXPECT_EQ(r.get<std::string>("v", 0), c.text);
    EXPECT_EQ(kt30::db::result_test_access::elements(r, "v", 0), c.elements);
  }
}

TEST(ResultTable, MalformedBraceTextFailsConstruction)
{
  // Both texts open and close with a brace, so they are split, unlike "{a\" in the case above. The
  // first leaves a backslash with nothing after it, the second an escape the Boost tokenizer does
  // not know. The exception comes out of select() itself, before a table exists.
  for (char const* text : {"{a\\}", "{a\\q}"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(select(std::string{"SELECT $q$"} + text + "$q$::text AS v"),
                 boost::escaped_list_error);
  }
}

TEST(ResultTable, ArrayColumnsKeepTheirWholeText)
{
  // These are real array columns, whose text the server writes itself: it quotes 'x,y' because of
  // the comma and leaves NULL bare.
  auto const r = select("SELECT ARRAY[1,2,3] AS a, ARRAY[ARRAY[1,2],ARRAY[3,4]] AS b, "
                        "ARRAY['x,y', NULL] AS c");
  EXPECT_EQ(r.get<std::string>("a", 0), "{1,2,3}");
  EXPECT_EQ(r.get<std::string>("b", 0), "{{1,2},{3,4}}");
  EXPECT_EQ(r.get<std::string>("c", 0), "{\"x,y\",NULL}");
}

TEST(ResultTable, DuplicateNamesMakeOneColumnWithTheLaterText)
{
  // In row 0 the second field replaces the text "{1,2}" by "{3}" but appends its element, which
  // makes 1, 2, 3.
  auto const r = select("SELECT '{1,2}' AS v, '{3}' AS v UNION ALL SELECT 'x', 'y'");
  EXPECT_EQ(r.columns(), 1u);
  EXPECT_EQ(r.rows(), 2u);
  EXPECT_EQ(r.get<std::string>("v", 0), "{3}");
  EXPECT_EQ(r.get<std::string>("v", 1), "y");
  // Both fields' elements stay in the cell, the earlier's first.
  EXPECT_EQ(kt30::db::result_test_access::elements(r, "v", 0),
            (std::vector<std::string>{"1", "2", "3"}));
}

TEST(ResultTable, ErrorsAndTheTableSuffix)
{
  auto r = select("SELECT 1 AS run, 'x' AS v");
  // r is captured by reference, so the second run sees the table name set in between. In cast
  // errors the suffix stands before the cast's own message, elsewhere at the end.
  auto const run_checks = [&](std::string const& suffix) {
    EXPECT_EQ(failure([&] { r.get<int>("nosuch", 0); }),
              std::make_pair(std::string{"dbi::get"}, "no cell (nosuch,0)" + suffix));
    EXPECT_EQ(failure([&] { r.get<int>("run", 1); }),
              std::make_pair(std::string{"dbi::get"}, "no cell (run,1)" + suffix));
    // With the two columns run and v, index 2 is the first one out of range, while index 1 is v,
    // whose 'x' is no number.
    EXPECT_EQ(failure([&] { r.get<int>(2, 0); }),
              std::make_pair(std::string{"dbi::get"}, "no cell (2,0)" + suffix));
    EXPECT_EQ(failure([&] { r.get<int>(1, 0); }),
              std::make_pair(std::string{"dbi::get"},
                             "bad cast in (1,0)" + suffix +
                               ": bad lexical cast: source type value could not be "
                               "interpreted as target"));
    EXPECT_EQ(failure([&] { r.column_name(2); }),
              std::make_pair(std::string{"dbi::set"}, "column 2 does not exist" + suffix));
  };
  run_checks("");
  // The setter returns the object itself, not a copy, hence the comparison of addresses.
  EXPECT_EQ(&r.set_table_name("calib.things"), &r);
  EXPECT_EQ(r.table_name(), "calib.things");
  run_checks(" in table calib.things");
  // check_cell answers false for the same position that makes get throw.
  EXPECT_FALSE(r.check_cell(2, 0));
  EXPECT_TRUE(r.check_cell(1, 0));
}

TEST(ResultTable, WipeKeepsNamesAndQuery)
{
  auto r = select("SELECT 1 AS run, 'x' AS v UNION ALL SELECT 2, 'y'");
  r.set_table_name("t");
  auto const copy = r;
  // Only the cells go. The names and the table name remain, so a later get still reports the
  // column and table it was asked for.
  r.wipe();
  EXPECT_EQ(r.rows(), 0u);
  EXPECT_TRUE(r.empty());
  EXPECT_EQ(r.column_names(), (std::vector<std::string>{"run", "v"}));
  EXPECT_FALSE(r.check_cell("run", 0));
  EXPECT_FALSE(r.check_cell(0, 0));
  EXPECT_EQ(r.table_name(), "t");
  EXPECT_EQ(r.query(), copy.query());
  EXPECT_EQ(failure([&] { r.get<int>("run", 0); }).second, "no cell (run,0) in table t");
  // The copy made before is deep and keeps its cells.
  EXPECT_EQ(copy.rows(), 2u);
  EXPECT_EQ(copy.get<std::string>("v", 1), "y");
}

} // namespace
