// The table text form: write/read round trip and the reader's refusals.
#include "Compression/SymTable.h"
#include "cetlib_except/exception.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

using namespace kt30;

namespace {
std::string refusal(std::string const& text)
{
  std::istringstream in(text);
  SymTable t{SymCode{1, 1, 1}};
  try {
    readTable(in, t, 4096);
  } catch (cet::exception const& e) {
    EXPECT_EQ(e.category(), "CodeTable");
    EXPECT_EQ(t, (SymTable{SymCode{1, 1, 1}})) << "a refused table leaves the old one";
    return e.explain_self();
  }
  return "accepted";
}
}  // namespace

TEST(TableText, RoundTripThroughFileAndStream)
{
  SymTable const t = {{2048, 0b00, 2}, {2047, 0b010, 3}, {kEscapeSymbol, 0b011, 3},
                      {65535, 0b1, 1}};
  std::string const path = ::testing::TempDir() + "table_io_test.txt";
  writeTable(path, t);
  SymTable from_file;
  readTable(path.c_str(), from_file, 1);  // the size is a hint, not a limit
  EXPECT_EQ(from_file, t);
  std::ifstream in(path);
  SymTable from_stream;
  readTable(in, from_stream, 4096);
  EXPECT_EQ(from_stream, t);
  std::remove(path.c_str());

  std::istringstream commented("# a table\n\n  7\t2 10  \r\n#8 1 1\nescape 1 0\n");
  SymTable c;
  readTable(commented, c, 0);
  EXPECT_EQ(c, (SymTable{{7, 0b10, 2}, {kEscapeSymbol, 0, 1}}));
  std::istringstream empty("");
  readTable(empty, c, 4096);
  EXPECT_TRUE(c.empty());
}

TEST(TableText, RefusesMalformedTablesNamingTheLine)
{
  using namespace std::string_literals;
  struct Case {
    std::string text;
    char const* expected;  // the start of the message
  } const cases[] = {
    {"1 1 0\n2 2 10\nthree 2 11\n", "code table line 3: symbol \"three\""},
    {"1 1 0\n65536 2 10\n", "code table line 2: symbol \"65536\""},
    {"1 1 0 extra\n", "code table line 1: expected"},
    {"1 1\n", "code table line 1: expected"},
    {"1 0 \n", "code table line 1: expected"},
    {"1 33 000000000000000000000000000000000\n", "code table line 1: code length 33 is longer"},
    {"1 0 x\n", "code table line 1: code length \"0\""},
    {"1 3 01\n", "code table line 1: code \"01\" has 2 bits, not 3"},
    {"1 2 0a\n", "code table line 1: code \"0a\" is not made of 0 and 1"},
    {"1 2 1\0\n"s, "code table line 1: code \"1\\x00\" is not made of 0 and 1"},
    {"\x01\"\\ 1 0\n"s, "code table line 1: symbol \"\\x01\\x22\\x5c\" is neither"},
    {"~\x7f 1 0\n"s, "code table line 1: symbol \"~\\x7f\" is neither"},  // the last printable byte and DEL
    {"# dup\n5 1 0\n6 2 10\n5 2 11\n", "code table line 4: symbol 5 appears twice (line 2)"},
    {"escape 1 0\nescape 2 10\n", "code table line 2: symbol escape appears twice (line 1)"},
    {"1 2 10\n2 3 101\n", "code table line 2: code 101 of symbol 2 and code 10 of symbol 1"},
    {"1 3 101\n2 2 10\n", "code table line 2: code 10 of symbol 2 and code 101 of symbol 1"},
    {"1 2 11\n2 2 11\n", "code table line 2: code 11 of symbol 2 equals code 11"},
  };
  for (Case const& c : cases) {
    std::string const message = refusal(c.text);
    EXPECT_EQ(message.rfind(c.expected, 0), 0u) << message;
  }
  EXPECT_NE(refusal("1 2 10\n2 3 101\n").find("(line 1)"), std::string::npos);
}

TEST(TableText, UnreadableFileThrows)
{
  SymTable t;
  EXPECT_THROW(readTable("/nonexistent/dir/table.txt", t, 4096), cet::exception);
  EXPECT_THROW(writeTable("/nonexistent/dir/table.txt", t), cet::exception);
}

TEST(TableText, ValidateTableNamesTheEntry)
{
  try {
    validateTable(SymTable{{1, 0, 1}, {2, 1, 1}, {3, 1, 2}});
    FAIL();
  } catch (cet::exception const& e) {
    EXPECT_EQ(e.explain_self().rfind("entry 2: code 01 of symbol 3", 0), 0u) << e.explain_self();
  }
}
