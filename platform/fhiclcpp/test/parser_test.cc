/*
 * Tests the job-file reader through its two public functions. Text cases run from tables: good
 * documents are compared with the to_string form of the result, bad ones with the position and
 * wording of the error, and oversized ones need only be refused. File cases use a fixture that
 * makes a temporary directory, writes small files there and changes FHICL_FILE_PATH, a
 * process-wide setting, so two of them cannot run at once in one process.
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

TEST(Parser, ReadsTheLanguage)
{
  // The expected form has single spaces, quotes around strings, and numbers spelled as in the
  // source, so 0x1F stays 0x1F. A repeated name replaces the value where it first stood. Names
  // from a prolog can be referenced but do not appear in the result, and @local:: gives a copy:
  // setting m2.n to 2 leaves n: 1 in m1.
  std::vector<Document> const cases = {
    {"a: 1 b: -2.5e-3 c: 0x1F d: +7", "a: 1 b: -2.5e-3 c: 0x1F d: +7"},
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
  };
  for (auto const& c : cases)
    EXPECT_EQ(fhicl::make_ParameterSet_from_string(c.text).to_string(), c.expected) << c.text;
}

struct BadDocument {
  std::string text;
  std::string location; // "<string>:line:column"
  std::string what;     // part of the message
};

TEST(Parser, SyntaxErrorsNameLineAndColumn)
{
  // An unclosed bracket or string is reported where it opens: "a: [1, 2" gives column 4, the '['.
  // A missing END_PROLOG is reported at the end of the text instead, column 18 after 17
  // characters. A bad escape points at the character after the backslash.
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
    {"a: @table::t", "<string>:1:4", "only @local::"},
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
      // The ": " after the location closes the column number, so 1:1 does not pass for 1:18.
      EXPECT_NE(what.find(c.location + ": "), std::string::npos) << c.text << " -> " << what;
      EXPECT_NE(what.find(c.what), std::string::npos) << c.text << " -> " << what;
    }
  }
}

TEST(Parser, HostileInputIsRefusedNotFollowed)
{
  std::vector<std::string> cases = {
    std::string(100000, '['),
    std::string(100000, '{'),
    "a: " + std::string(100000, '['),
    "a: " + std::string(300, '[') + std::string(300, ']'),
  };
  // Each line doubles the one before: without a limit this would need 2^60 values.
  std::string doubling = "a0: [1, 1]\n";
  // a0 holds 2 numbers, a1 holds 4 and so on up to 2^60 in a59, while the text stays at 60 short
  // lines.
  for (int i = 1; i != 60; ++i)
    doubling += "a" + std::to_string(i) + ": [@local::a" + std::to_string(i - 1) + ", @local::a" +
                std::to_string(i - 1) + "]\n";
  cases.push_back(doubling);
  // References may not stack nesting past the limit either.
  std::string deep = "d0: " + std::string(150, '[') + std::string(150, ']') + "\n";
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
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char tmpl[] = "/tmp/fhicl_test_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // Copied into old_path_ because the pointer from getenv may go stale once setenv runs;
    // had_path_ tells an unset variable from an empty one.
    char const* old = std::getenv("FHICL_FILE_PATH");
    had_path_ = old != nullptr;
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

  // Creates a file under the temporary directory and returns its full path. mkdir makes a single
  // level, and its result is ignored because the directory may exist already.
  std::string write(std::string const& relative, std::string const& text)
  {
    std::string const path = dir_ + "/" + relative;
    auto const slash = path.rfind('/');
    ::mkdir(path.substr(0, slash).c_str(), 0755);
    // The temporary stream is closed at the end of this statement, so the text is written out
    // before the reader opens the file.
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
  std::string const job = write("job/job.fcl",
                                "#include \"shared.fcl\"\n"
                                "  #include \"only.fcl\" // indented, with a comment\n"
                                "m: @local::base\n");
  // The empty entry between the two colons must not stop the search. shared.fcl is in both
  // directories and the first wins; only.fcl is found in second.
  search(dir_ + "/first::" + dir_ + "/second");
  EXPECT_EQ(fhicl::make_ParameterSet_from_file(job).to_string(), "extra: 1 m: { origin: \"first\" }");

  // A job file given by a bare name is searched along the path as well.
  write("second/named.fcl", "n: 2");
  // Needs a current directory without a named.fcl, as a path that exists as given is taken first.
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
    // An absolute path skips the search, and failing to load the file is cant_find, not the
    // parse_error of a bad text.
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
  write("a.fcl", "x: 1\n#include \"b.fcl\"\n");
  write("b.fcl", "#include \"a.fcl\"\n");
  write("self.fcl", "#include \"self.fcl\"\n");
  search(dir_);
  // a.fcl closes its cycle through b.fcl, self.fcl by including itself directly.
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
  write("here/part.fcl", "p: 3");
  // The job and its part share a directory that is not the current one, so the include is found
  // through the job's own location.
  std::string const job = write("here/job.fcl", "#include \"part.fcl\"\n");
  EXPECT_EQ(fhicl::make_ParameterSet_from_file(job).get<int>("p"), 3);
}

} // namespace
