// The table text form: write/read round trip and the reader's refusals.
#include "Compression/SymTable.h"
#include "cetlib_except/exception.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <sstream>

using namespace kt30;

namespace {
// Returns the message of the exception that readTable throws for the text, or "accepted" when it
// throws nothing, so a case that expects a message also fails if its table is taken. The table
// starts with one entry so that a change made before the throw would show.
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

  // Blanks of any length, and a comment of any length, are read past.
  std::istringstream commented("# a table\n\n  7\t2 10  \r\n#8 1 1\n" + std::string(100000, ' ') + "\n" +
                               std::string(5000, '\t') + "escape" + std::string(5000, ' ') + "1 0\n#" +
                               std::string(100000, '#') + " 9 1 1\n");
  SymTable c;
  readTable(commented, c, 0);
  EXPECT_EQ(c, (SymTable{{7, 0b10, 2}, {kEscapeSymbol, 0, 1}}));
  std::istringstream empty("");
  readTable(empty, c, 4096);
  EXPECT_TRUE(c.empty());
}

// Every symbol with a 17-bit code, and the escape: the fullest table.
std::string fullestTable()
{
  std::string text;
  for (std::uint64_t s = 0; s <= kEscapeSymbol; ++s) {
    text += s == kEscapeSymbol ? std::string("escape") : std::to_string(s);
    text += " 17 ";
    for (int b = 16; b >= 0; --b) text += ((s >> b) & 1) ? '1' : '0';
    text += '\n';
  }
  return text;
}

TEST(TableText, RefusesMalformedTablesNamingTheLine)
{
  using namespace std::string_literals;
  std::string const fullest = fullestTable();
  SymTable t;
  std::istringstream full(fullest);
  readTable(full, t, 4096);
  EXPECT_EQ(t.size(), 65537u);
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
    // A duplicate is refused where it stands, before the lines after it are read.
    {"5 1 0\n5 2 11\nnot an entry\n", "code table line 2: symbol 5 appears twice (line 1)"},
    // A line that no entry could be is refused, not kept whole.
    {"1 1 0\n" + std::string(4097, 'x') + "\n", "code table line 2: a line longer than 4096 characters (runs of "
                                                 "blanks counted as one), which no entry is"},
    {"1 1 0\n 0 1 " + std::string(10000000, '0'), "code table line 2: a line longer than 4096 characters"},
    {std::string(4096, '1') + "\n", "code table line 1: expected"},
    {"# the fullest table, and one line more\n" + fullest + "# more\n\n7 1 1\n",
     "code table line 65541: one entry more than the 65537 a table can hold (every symbol from 0 to 65535 once, "
     "and the escape)"},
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

// A named pipe would wait for a writer for ever and /dev/zero never ends:
// anything but a regular file is refused at once, naming the path and what
// it is. A regular file reached through a link is read.
TEST(TableText, OnlyARegularFileIsRead)
{
  std::string const base = ::testing::TempDir() + "table_io_test_kinds";
  std::string const fifo = base + ".fifo", dir = base + ".d", file = base + ".table", link = base + ".link";
  for (std::string const& p : {fifo, file, link}) std::remove(p.c_str());
  ::rmdir(dir.c_str());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
  writeTable(file, SymTable{{7, 0b1, 1}});
  ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);

  struct Case {
    std::string path;
    char const* outcome;
  } const cases[] = {
    {fifo, "is not a regular file but a named pipe"},
    {"/dev/zero", "is not a regular file but a character device"},
    {dir, "is not a regular file but a directory"},
    {link, "read"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.path);
    auto reading = std::async(std::launch::async, [&c] {
      SymTable t;
      try {
        readTable(c.path, t, 4096);
      } catch (cet::exception const& e) {
        EXPECT_EQ(e.category(), "CodeTable");
        return e.explain_self();
      }
      return std::string{"read"};
    });
    if (reading.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
      ADD_FAILURE() << "the reader still waits";
      // A writer that comes and goes ends a reader waiting on the pipe.
      int const w = ::open(c.path.c_str(), O_WRONLY | O_NONBLOCK);
      if (w >= 0) ::close(w);
    }
    std::string const outcome = reading.get();
    EXPECT_EQ(outcome, c.outcome == std::string{"read"} ? "read" : "code table file \"" + c.path + "\" " + c.outcome);
  }
  for (std::string const& p : {fifo, file, link}) std::remove(p.c_str());
  ::rmdir(dir.c_str());
}

TEST(TableText, ValidateTableNamesTheEntry)
{
  try {
    // Value 1 in 2 bits is 01, which begins with symbol 1's code 0. Entries are counted from zero,
    // so the third is entry 2.
    validateTable(SymTable{{1, 0, 1}, {2, 1, 1}, {3, 1, 2}});
    FAIL();
  } catch (cet::exception const& e) {
    EXPECT_EQ(e.explain_self().rfind("entry 2: code 01 of symbol 3", 0), 0u) << e.explain_self();
  }
}
