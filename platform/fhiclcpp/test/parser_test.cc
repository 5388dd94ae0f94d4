/*
 * Checks the parser from text in to set out, through the public make_ParameterSet functions. Valid
 * texts go through expect_documents, which compares the set's text form with the expected one and
 * then reads that form again; invalid texts must throw with a given position and message part.
 * Further cases try input that would grow or nest without bound, and a fixture writes job files
 * into a temporary directory to try includes, the search path and cycles. The fixture changes
 * FHICL_FILE_PATH for the whole process and puts it back after each test.
 */
#include "fhiclcpp/make_ParameterSet.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct Document {
  std::string text;
  std::string expected; // to_string() of the result
};

// Every valid text gives the expected set, and that set's text form reads
// back as the same set.
void expect_documents(std::vector<Document> const& cases)
{
  for (auto const& c : cases) {
    fhicl::ParameterSet read;
    try {
      read = fhicl::make_ParameterSet_from_string(c.text);
    }
    catch (fhicl::exception const& e) {
      ADD_FAILURE() << c.text << " -> " << e.what();
      continue;
    }
    std::string const text = read.to_string();
    EXPECT_EQ(text, c.expected) << c.text;
    // Not guarded by the try block: text written by to_string must parse, and an exception here
    // ends the test as failed.
    fhicl::ParameterSet const reread = fhicl::make_ParameterSet_from_string(text);
    EXPECT_EQ(reread, read) << c.text;
    EXPECT_EQ(reread.to_string(), text) << c.text;
  }
}

// Later definitions win. A dotted or indexed name changes one part of an existing value and
// creates missing tables on its way, while a plain name replaces the whole: t.x: 3 followed by t:
// { y: 2 } leaves no x. Names of the prolog can be referenced but do not show up in the result,
// and bare words come out quoted because they are strings.
TEST(Parser, ReadsTheLanguage)
{
  expect_documents({
    {"a: 1 b: -2.5e-3 c: 0x1F d: +7", "a: 1 b: -0.0025 c: 31 d: 7"},
    {"s: \"with \\\"quotes\\\", \\\\ and \\t\" w: bare_word", "s: \"with \\\"quotes\\\", \\\\ and \\t\" w: \"bare_word\""},
    {"t: true f: false n: nil", "t: true f: false n: nil"},
    {"seq: [1, \"two\", [3, []], {x: 4}] empty: []", "seq: [1, \"two\", [3, []], { x: 4 }] empty: []"},
    {"outer: { inner: { v: 1 } other: {} }", "outer: { inner: { v: 1 } other: { } }"},
    {"a: 1 # hash comment\n// slash comment\nb: 2 // trailing\n#comment without blank\n", "a: 1 b: 2"},
    {"url: \"a # not // comments\"", "url: \"a # not // comments\""},
    {"a: 1 a: 2", "a: 2"},
    {"t: { x: 1 y: 2 } t.x: 3 t.z: 4", "t: { x: 3 y: 2 z: 4 }"},
    {"t.x: 3 t: { y: 2 }", "t: { y: 2 }"},
    {"s: [1, 2, 3] s[1]: 20", "s: [1, 20, 3]"},
    {"new.path.here: 1", "new: { path: { here: 1 } }"},
    {"t: { a.b: 1 a.c: 2 }", "t: { a: { b: 1 c: 2 } }"},
    {"BEGIN_PROLOG\n base: { type: X n: 1 }\nEND_PROLOG\n"
     "m1: @local::base m2: @local::base m2.n: 2 k: @local::base.n",
     "m1: { type: \"X\" n: 1 } m2: { type: \"X\" n: 2 } k: 1"},
    {"BEGIN_PROLOG p: 1 END_PROLOG BEGIN_PROLOG q: @local::p END_PROLOG r: @local::q", "r: 1"},
    {"a: [1, 2] b: [@local::a, @local::a[0]]", "a: [1, 2] b: [[1, 2], 1]"},
    {"BEGIN_PROLOG x: 1 END_PROLOG x: 2 y: @local::x", "x: 2 y: 2"},
    {"", ""},
    {"  \n\t# only a comment", ""},
  });
}

// A splice acts as if its entries were written at that place. With b: 0 before a splice of a: 1 b:
// 2, b keeps its first place and takes the value 2, and a follows. In the last case t still means
// the old table while its replacement is being read, and k[1] is one past the end of [1], so 2 is
// appended.
TEST(Parser, SplicesTablesAndSequences)
{
  expect_documents({
    // Spliced entries and later ones override each other in order.
    {"t: { a: 1 b: 2 } u: { @table::t b: 3 c: 4 }", "t: { a: 1 b: 2 } u: { a: 1 b: 3 c: 4 }"},
    {"t: { a: 1 b: 2 } u: { b: 0 @table::t }", "t: { a: 1 b: 2 } u: { b: 2 a: 1 }"},
    // In the prolog and at the top of the body.
    {"BEGIN_PROLOG std: { s1: { x: 1 } s2: 2 } more: { @table::std s3: 3 } END_PROLOG\n"
     "@table::more s2: 20",
     "s1: { x: 1 } s2: 20 s3: 3"},
    // Dotted and indexed names, as @local:: takes them.
    {"BEGIN_PROLOG list: [{ p: { q: 1 } }] seqs: { s: [b, c] } END_PROLOG\n"
     "t: { @table::list[0].p } paths: [a, @sequence::seqs.s, d, @sequence::seqs.s]",
     "t: { q: 1 } paths: [\"a\", \"b\", \"c\", \"d\", \"b\", \"c\"]"},
    {"BEGIN_PROLOG a: [1, 2] b: [@sequence::a, 3] none: [] END_PROLOG\n"
     "c: [0, @sequence::b] e: [@sequence::none] f: [ @sequence::a ]",
     "c: [0, 1, 2, 3] e: [] f: [1, 2]"},
    {"t: { k: [1] } t: { @table::t k[1]: 2 }", "t: { k: [1, 2] }"},
  });
}

// Erasing a name that does not exist is accepted and creates nothing: b.x.y leaves no table x in
// b. In the body an erase also works on a name that just the prolog defines; the result is then
// empty.
TEST(Parser, ErasesAndReadsNilAndIdentifiers)
{
  expect_documents({
    {"a: 1 b: { c: 2 d: 3 } a: @erase b.c: @erase gone: @erase b.x.y: @erase", "b: { d: 3 }"},
    {"t: { a: 1 a: @erase b: 2 }", "t: { b: 2 }"},
    {"BEGIN_PROLOG p: 1 q: { r: 2 s: 3 } q.r: @erase p: @erase END_PROLOG x: @local::q", "x: { s: 3 }"},
    {"BEGIN_PROLOG p: 1 END_PROLOG p: @erase", ""},
    {"a: 1 a: @erase a: 2", "a: 2"},
    // A name erased and defined again comes after the names defined meanwhile.
    {"a: 1 b: 2 c: 3 b: @erase d: 4 b: 5 a: 6", "a: 6 c: 3 d: 4 b: 5"},
    {"n1: nil n2: @nil s: [nil, @nil] i: @id::0123abcDEF", "n1: nil n2: nil s: [nil, nil] i: @id::0123abcDEF"},
  });
}

// The protection covers the whole value beneath the name: with t protected, t.y is not added and
// t.x is neither changed nor erased, all without an error. Protecting p inside t leaves its
// neighbour q free to change. A copy made with @local:: does not inherit the protection, so b can
// be redefined even though a has @protect_error.
TEST(Parser, ProtectedNamesIgnoreLaterDefinitions)
{
  expect_documents({
    {"a @protect_ignore: 1 a: 2 a: @erase", "a: 1"},
    {"t @protect_ignore: { x: 1 } t.x: 2 t.y: 3 t: {} t.x: @erase", "t: { x: 1 }"},
    {"t: { p @protect_ignore: 1 q: 2 } t.p: 5 t.q: 6", "t: { p: 1 q: 6 }"},
    {"t: { a  @protect_ignore : 1 a: 2 }", "t: { a: 1 }"},
    {"s @protect_ignore: [1, { k: 2 }] s[1].k: 3 s[2]: 4", "s: [1, { k: 2 }]"},
    // In the prolog; a copy is a new definition, free to change.
    {"BEGIN_PROLOG base @protect_ignore: { k: 1 } base.k: 2 END_PROLOG x: @local::base x.k: 3", "x: { k: 3 }"},
    {"a @protect_error: 1 b: @local::a b: 2", "a: 1 b: 2"},
  });
}

// In single quotes a backslash is an ordinary character, so it is written back doubled. A word
// that starts like a number but does not parse as one, such as 0x1G or 1e, becomes a string
// instead of an error. Thirty-two F digits are 128 bits, well past uint64, and still print
// exactly.
TEST(Parser, ReadsEveryKindOfValue)
{
  expect_documents({
    {"s: 'no \\n escapes \"here\"' e: '' h: '# not // a comment'",
     "s: \"no \\\\n escapes \\\"here\\\"\" e: \"\" h: \"# not // a comment\""},
    {"s: \"\\' \\a\\b\\f\\v\"", "s: \"' \a\b\f\v\""},
    {"z: (1, -2.5) w: ( 0x10 ,1e3 ) seq: [(0,1), 2]", "z: (1,-2.5) w: (16,1000) seq: [(0,1), 2]"},
    {"b: 0b101 B: -0B11 h: 0xff H: 0XFF", "b: 5 B: -3 h: 255 H: 255"},
    {"a: 3a4B5c b: 0x1G c: 1e d: 12_ab e: [7up, 8]", "a: \"3a4B5c\" b: \"0x1G\" c: \"1e\" d: \"12_ab\" e: [\"7up\", 8]"},
    {"w: 0x10000000000000000 v: 0xFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
     "w: 18446744073709551616 v: 340282366920938463463374607431768211455"},
    {"a: 005 b: 5.0 c: 1e3 d: 0.00012 e: 1.5e-7 f: 1e25 g: -0 h: +infinity i: 12.50 j: -.5",
     "a: 5 b: 5 c: 1000 d: 0.00012 e: 1.5e-7 f: 1e25 g: 0 h: infinity i: 12.5 j: -0.5"},
    // Exponents far beyond any number type are held at one limit, also
    // once the digits before the point are counted in.
    {"a: 456e99999999999999999999 b: -0.0015e-99999999999999999999",
     "a: 4.56e100000000000000000 b: -1.5e-100000000000000000"},
  });
}

// An index equal to the length appends. A body definition does not alter the prolog table of the
// same name: tab1.a: 7 starts a new table holding just a, which hides the prolog's tab1 from then
// on, so x has to take tab1.b beforehand. To change one entry and keep the rest, the body first
// copies the table with tab1: @local::tab1.
TEST(Parser, OverridesAppendAndKeepTheBodyApartFromTheProlog)
{
  expect_documents({
    {"s: [1, 2, 3] s[3]: 4 s[4]: 5", "s: [1, 2, 3, 4, 5]"},
    {"BEGIN_PROLOG s: [1] s[1]: 2 END_PROLOG t: @local::s", "t: [1, 2]"},
    {"BEGIN_PROLOG tab1: { a: 1 b: 2 } END_PROLOG tab1.a: 7", "tab1: { a: 7 }"},
    {"BEGIN_PROLOG tab1: { a: 1 b: 2 } END_PROLOG x: @local::tab1.b tab1.a: 7 tab1.c: @local::x",
     "x: 2 tab1: { a: 7 c: 2 }"},
    {"BEGIN_PROLOG tab1: { a: 1 b: 2 } END_PROLOG tab1: @local::tab1 tab1.a: 7", "tab1: { a: 7 b: 2 }"},
  });
}

TEST(Parser, EqualValuesCompareEqualHoweverWritten)
{
  std::vector<std::pair<std::string, std::string>> const same = {
    {"a: 005", "a: 5"},        {"a: 0x10", "a: 16"},      {"a: 0b10000", "a: 16"},
    {"a: 1e3", "a: 1000.0"},   {"a: (1.0, 0)", "a: (1,0)"}, {"a: 'x'", "a: x"},
    {"a: @nil", "a: nil"},
  };
  for (auto const& [left, right] : same)
    EXPECT_EQ(fhicl::make_ParameterSet_from_string(left), fhicl::make_ParameterSet_from_string(right))
      << left << " vs " << right;
  // Kind matters as well as text, so the number 5 differs from the string "5" and nil from "nil".
  // The order of names matters too.
  std::vector<std::pair<std::string, std::string>> const different = {
    {"a: 5", "a: 5.1"}, {"a: 5", "a: \"5\""}, {"a: nil", "a: \"nil\""}, {"a: (1,0)", "a: 1"},
    {"a: 1 b: 2", "b: 2 a: 1"}, {"a: 1 b: 2 b: @erase", "a: 1 b: 2"},
  };
  for (auto const& [left, right] : different)
    EXPECT_NE(fhicl::make_ParameterSet_from_string(left), fhicl::make_ParameterSet_from_string(right))
      << left << " vs " << right;
}

struct BadDocument {
  std::string text;
  std::string location; // "<string>:line:column"
  std::string what;     // part of the message
};

// Lines and columns count from 1. An unclosed string, square bracket or brace is reported where it
// opens, a missing token where it was expected, possibly one past the end: the text "a:" has two
// characters and its missing value is at column 3. A definition refused for its protection is
// reported at the start of its name.
TEST(Parser, SyntaxErrorsNameLineAndColumn)
{
  // The width cases sit just past the limit of 4096 bits: 1025 hex digits count as 4100 bits, 4097
  // binary digits as 4097. Where protections nest, an inner @protect_error still throws although
  // the outer table ignores changes.
  std::vector<BadDocument> const cases = {
    {"a: 1\nb 2", "<string>:2:3", "expected ':'"},
    {"a: 1\n  b: \"open", "<string>:2:6", "unterminated string"},
    {"a: \"line\nbreak\"", "<string>:1:4", "unterminated string"},
    {"a: \"bad \\q\"", "<string>:1:10", "unknown escape"},
    {"a: [1, 2", "<string>:1:4", "missing ']'"},
    {"a: [1 2]", "<string>:1:7", "expected ',' or ']'"},
    {"a: [1, ]", "<string>:1:8", "expected a value"},
    {"t: {\n x: 1\n", "<string>:1:4", "missing '}'"},
    {"a: }", "<string>:1:4", "expected a value"},
    {"a:", "<string>:1:3", "expected a value"},
    {"1a: 2", "<string>:1:1", "expected a name"},
    {"a.: 2", "<string>:1:3", "expected a name after '.'"},
    {"s[x]: 1", "<string>:1:3", "expected an index"},
    {"a: some.file", "<string>:1:4", "invalid value"},
    {"a: 1.2.3", "<string>:1:4", "invalid value"},
    {"a: 1 / 2", "<string>:1:6", "expected a name"},
    {"a: @local::missing", "<string>:1:4", "@local::missing"},
    {"a: @table::t", "<string>:1:4", "@table:: can only stand among the entries of a table"},
    {"t: {}\nu: { @table::missing }", "<string>:2:6", "@table::missing names nothing defined before it"},
    {"s: 1\nu: { @table::s }", "<string>:2:6", "@table::s is a number, not a table"},
    {"t: {}\nu: [1, @table::t]", "<string>:2:8", "@table:: can only stand among the entries"},
    {"s: [1]\nu: { @sequence::s }", "<string>:2:6", "expected a name or @table::, found @sequence::"},
    {"s: [1]\n@sequence::s", "<string>:2:1", "expected a name or @table::, found @sequence::"},
    {"s: [1]\nu: @sequence::s", "<string>:2:4", "@sequence:: can only stand among the elements"},
    {"t: {}\nu: [@sequence::t]", "<string>:2:5", "@sequence::t is a table, not a sequence"},
    {"u: [@sequence::nowhere]", "<string>:1:5", "@sequence::nowhere names nothing"},
    {"a: [@erase]", "<string>:1:5", "@erase can only be the value of a definition"},
    {"s: [1, 2]\ns[0]: @erase", "<string>:2:1", "@erase of a sequence element (\"s[0]\") is not supported"},
    {"a: @db::key", "<string>:1:4", "@db:: (a database reference) is not supported"},
    {"a: @frob::x", "<string>:1:4", "@frob:: is not supported"},
    {"a: @id::xyz", "<string>:1:4", "expected hex digits after @id::"},
    {"a @protect_all: 1", "<string>:1:3", "expected ':' or a protection after \"a\", found @protect_all"},
    {"a: @protect_ignore", "<string>:1:4", "@protect_ignore can only stand between a name and its ':'"},
    {"a @protect_error: @erase", "<string>:1:1", "cannot be both protected and erased"},
    {"a @protect_error: 1\na: 2", "<string>:2:1", "\"a\" is protected with @protect_error and cannot be redefined"},
    {"a @protect_error: 1\na: @erase", "<string>:2:1", "\"a\" is protected with @protect_error and cannot be erased"},
    {"t @protect_error: { x: 1 }\nt.x: 2", "<string>:2:1", "\"t.x\" is protected"},
    {"t: { x @protect_error: 1\n x: 2 }", "<string>:2:2", "\"x\" is protected"},
    {"t @protect_ignore: { x @protect_error: 1 }\nt.x: 2", "<string>:2:1", "\"t.x\" is protected"},
    {"BEGIN_PROLOG\na @protect_error: 1\na: 2\nEND_PROLOG", "<string>:3:1", "\"a\" is protected"},
    {"BEGIN_PROLOG a @protect_error: 1 END_PROLOG\na: 2", "<string>:2:1", "\"a\" is protected"},
    {"a: 'open\n'", "<string>:1:4", "unterminated string"},
    {"z: (1, 2", "<string>:1:9", "expected ')' in a complex number"},
    {"z: (1, x)", "<string>:1:8", "expected a number in a complex number, found \"x\""},
    {"z: (1)", "<string>:1:6", "expected ',' in a complex number"},
    {"w: 0x" + std::string(1025, 'f'), "<string>:1:4", "wider than 4096 bits, which is not supported"},
    {"z: (1, 0b" + std::string(4097, '1') + ")", "<string>:1:8", "wider than 4096 bits, which is not supported"},
    {"s: [1, 2, 3]\ns[4]: 5", "<string>:2:1", "\"s[4]\""},
    {"a: 1\nBEGIN_PROLOG\nb: 2\nEND_PROLOG", "<string>:2:1", "BEGIN_PROLOG after the first definition"},
    {"BEGIN_PROLOG tab1: { a: 1 b: 2 } END_PROLOG\ntab1.a: 7\nx: @local::tab1.b", "<string>:3:4",
     "@local::tab1.b names nothing"},
    {"BEGIN_PROLOG p: 1 END_PROLOG\np: @erase\nq: @local::p", "<string>:3:4", "@local::p names nothing"},
    {"END_PROLOG", "<string>:1:1", "without BEGIN_PROLOG"},
    {"BEGIN_PROLOG a: 1", "<string>:1:18", "missing END_PROLOG"},
    {"BEGIN_PROLOG BEGIN_PROLOG", "<string>:1:14", "inside a prolog"},
    {"END_PROLOG.x: 1", "<string>:1:1", "reserved"},
    {"a: 1\na.b: 2", "<string>:2:1", "\"a\" is not a table"},
    {"s: [1]\ns[4]: 2", "<string>:2:1", "no element 4"},
    {"#include \"no-such-file.fcl\"", "<string>:1:1", "no-such-file.fcl"},
    {"#include no-quotes.fcl", "<string>:1:10", "quoted file name"},
    {"a: 1\n\xff", "<string>:2:1", "byte 0xff"},
  };
  for (auto const& c : cases) {
    try {
      fhicl::make_ParameterSet_from_string(c.text);
      ADD_FAILURE() << c.text << ": no exception";
    }
    catch (fhicl::exception const& e) {
      std::string const what = e.what();
      EXPECT_EQ(e.category(), "parse_error") << c.text;
      // The colon and blank after the position keep 1:1 from matching 1:10.
      EXPECT_NE(what.find(c.location + ": "), std::string::npos) << c.text << " -> " << what;
      EXPECT_NE(what.find(c.what), std::string::npos) << c.text << " -> " << what;
    }
  }
}

TEST(Parser, HostileInputIsRefusedNotFollowed)
{
  // The last of these has balanced brackets, so the depth of 300 alone has to cause the refusal;
  // the first three also lack their closing ends.
  std::vector<std::string> cases = {
    std::string(100000, '['),
    std::string(100000, '{'),
    "a: " + std::string(100000, '['),
    "a: " + std::string(300, '[') + std::string(300, ']'),
  };
  // Each line doubles the one before: without a limit this would need 2^60 values.
  std::string doubling = "a0: [1, 1]\n";
  // a0 holds two numbers, a1 four and a59 2^60, all from sixty short lines, so a limit on the
  // length of the input would not help.
  for (int i = 1; i != 60; ++i)
    doubling += "a" + std::to_string(i) + ": [@local::a" + std::to_string(i - 1) + ", @local::a" +
                std::to_string(i - 1) + "]\n";
  cases.push_back(doubling);
  // References may not stack nesting past the limit either.
  std::string deep = "d0: " + std::string(150, '[') + std::string(150, ']') + "\n";
  // Both lines nest 150 levels as written; the copy of d0 inside d1 makes 300, which shows only
  // once the reference is filled in.
  deep += "d1: " + std::string(150, '[') + "@local::d0" + std::string(150, ']') + "\n";
  cases.push_back(deep);
  // Nor may a long dotted key.
  std::string key = "k";
  for (int i = 0; i != 300; ++i)
    key += ".k";
  cases.push_back(key + ": 1");

  for (auto const& text : cases)
    EXPECT_THROW(fhicl::make_ParameterSet_from_string(text), fhicl::exception) << text.substr(0, 60);
}

// Job files in a temporary directory, with FHICL_FILE_PATH restored afterwards.
class ParserFiles : public ::testing::Test {
protected:
  void SetUp() override
  {
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/fhicl_test_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    char const* old = std::getenv("FHICL_FILE_PATH");
    had_path_ = old != nullptr;
    // The value is copied because the string getenv returns may change with the next setenv.
    // had_path_ keeps an unset variable apart from one set to the empty string.
    if (had_path_)
      old_path_ = old;
  }

  void TearDown() override
  {
    if (had_path_)
      ::setenv("FHICL_FILE_PATH", old_path_.c_str(), 1);
    else
      ::unsetenv("FHICL_FILE_PATH");
    std::string const cmd = "rm -rf '" + dir_ + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
  }

  // Creates at most one new directory level, the parent of the file. The result of mkdir is
  // ignored, since the directory may exist already, as it does for a plain name like job.fcl.
  std::string write(std::string const& relative, std::string const& text)
  {
    std::string const path = dir_ + "/" + relative;
    auto const slash = path.rfind('/');
    ::mkdir(path.substr(0, slash).c_str(), 0755);
    // The temporary stream closes at the end of the statement, so the content is written out
    // before a test reads the path.
    std::ofstream{path} << text;
    return path;
  }

  void search(std::string const& relative_dirs_joined)
  {
    ::setenv("FHICL_FILE_PATH", relative_dirs_joined.c_str(), 1);
  }

  std::string dir_;
  bool had_path_ = false;
  std::string old_path_;
};

TEST_F(ParserFiles, IncludesFollowTheSearchPathFirstMatchFirst)
{
  write("first/shared.fcl", "BEGIN_PROLOG\nbase: { origin: first }\nEND_PROLOG\n");
  write("second/shared.fcl", "BEGIN_PROLOG\nbase: { origin: second }\nEND_PROLOG\n");
  write("second/only.fcl", "extra: 1\n");
  // shared.fcl exists in both search directories and the first one wins, hence the origin first.
  // Its include comes before only.fcl because a prolog may not follow a definition such as extra:
  // 1.
  std::string const job = write("job/job.fcl",
                                "#include \"shared.fcl\"\n"
                                "  #include \"only.fcl\" // indented, with a comment\n"
                                "m: @local::base\n");
  search(dir_ + "/first::" + dir_ + "/second");
  EXPECT_EQ(fhicl::make_ParameterSet_from_file(job).to_string(), "extra: 1 m: { origin: \"first\" }");

  // A job file given by a bare name is searched along the path as well.
  write("second/named.fcl", "n: 2");
  EXPECT_EQ(fhicl::make_ParameterSet_from_file("named.fcl").get<int>("n"), 2);
}

TEST_F(ParserFiles, ErrorsNameTheFileAndTheIncludeChain)
{
  write("inc/broken.fcl", "ok: 1\nbad: ]\n");
  std::string const job = write("job.fcl", "a: 1\n#include \"broken.fcl\"\n");
  search(dir_ + "/inc");
  try {
    fhicl::make_ParameterSet_from_file(job);
    ADD_FAILURE() << "no exception";
  }
  catch (fhicl::exception const& e) {
    std::string const what = e.what();
    EXPECT_NE(what.find(dir_ + "/inc/broken.fcl:2:6 "), std::string::npos) << what;
    EXPECT_NE(what.find("included from " + job + ":2"), std::string::npos) << what;
  }

  try {
    // An absolute path skips the search, so the failure comes from load_file and has the category
    // cant_find instead of parse_error.
    fhicl::make_ParameterSet_from_file(dir_ + "/absent.fcl");
    ADD_FAILURE() << "no exception";
  }
  catch (fhicl::exception const& e) {
    EXPECT_EQ(e.category(), "cant_find");
    EXPECT_NE(std::string{e.what()}.find("absent.fcl"), std::string::npos) << e.what();
  }
}

TEST_F(ParserFiles, IncludeCyclesAreReported)
{
  // Covers a cycle over two files and a file that includes itself; undetected, either would be
  // read again without end.
  write("a.fcl", "x: 1\n#include \"b.fcl\"\n");
  write("b.fcl", "#include \"a.fcl\"\n");
  write("self.fcl", "#include \"self.fcl\"\n");
  search(dir_);
  for (std::string name : {"a.fcl", "self.fcl"}) {
    try {
      fhicl::make_ParameterSet_from_file(dir_ + "/" + name);
      ADD_FAILURE() << name << ": no exception";
    }
    catch (fhicl::exception const& e) {
      EXPECT_NE(std::string{e.what()}.find("include cycle"), std::string::npos) << e.what();
    }
  }
}

TEST_F(ParserFiles, WithoutSearchPathIncludesComeFromTheIncludingDirectory)
{
  ::unsetenv("FHICL_FILE_PATH");
  // part.fcl is written beside the job file, so finding it by its bare name shows that the
  // directory of the including file is searched.
  write("here/part.fcl", "p: 3");
  std::string const job = write("here/job.fcl", "#include \"part.fcl\"\n");
  EXPECT_EQ(fhicl::make_ParameterSet_from_file(job).get<int>("p"), 3);
}

} // namespace
