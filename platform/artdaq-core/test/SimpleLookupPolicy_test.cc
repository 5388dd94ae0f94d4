/*
 * Runs lookups against a small directory tree on disk, created before each test and removed after
 * it. Every successful case is tried with the path given directly and again through an environment
 * variable, since both must give the same result. The failing cases cover files that are not
 * found, an empty name and a path without directories.
 */
#include "artdaq-core/Utilities/SimpleLookupPolicy.hh"

#include "cetlib_except/exception.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using Policy = artdaq::SimpleLookupPolicy;

// Directories a, b, c under a temporary root:
//   a/both.txt  b/both.txt  b/only_b.txt  c/only_b.txt (a directory)
class LookupTree : public ::testing::Test {
protected:
  void SetUp() override
  {
    // mkdtemp writes the final name into this array, so it cannot be a string literal.
    char tmpl[] = "/tmp/lookup_test_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    // The order matters: mkdir makes one level at a time, so /c must exist before the directory
    // inside it.
    for (char const* d : {"/a", "/b", "/c", "/c/only_b.txt"})
      ::mkdir((root_ + d).c_str(), 0755);
    for (char const* f : {"/a/both.txt", "/b/both.txt", "/b/only_b.txt"})
      std::ofstream{root_ + f} << "x";
  }
  // The variable is removed as well, so that it does not carry over into the next test.
  void TearDown() override
  {
    ::unsetenv("LOOKUP_TEST_PATH");
    std::string const cmd = "rm -rf '" + root_ + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
  }
  std::string root_;
};

TEST_F(LookupTree, FirstDirectoryHoldingTheFileWins)
{
  std::string const a = root_ + "/a", b = root_ + "/b", c = root_ + "/c";
  struct Case {
    std::string path;
    std::string file;
    std::string expected;
  };
  std::vector<Case> const cases = {
    {a + ":" + b, "both.txt", a + "/both.txt"},
    {b + ":" + a, "both.txt", b + "/both.txt"},
    {a + ":" + b, "only_b.txt", b + "/only_b.txt"},
    {c + ":" + b, "only_b.txt", b + "/only_b.txt"}, // a directory of that name is no match
    {"::" + a + "/:", "both.txt", a + "/both.txt"}, // empty entries and a trailing slash
    {a, root_ + "/b/only_b.txt", root_ + "/b/only_b.txt"}, // an absolute name as it is
  };
  for (auto const& c : cases) {
    EXPECT_EQ(Policy(c.path, Policy::ArgType::PATH_STRING)(c.file), c.expected) << c.path << " " << c.file;
    ::setenv("LOOKUP_TEST_PATH", c.path.c_str(), 1);
    // The type defaults to ENV_VAR, and a new object is needed because the variable is read at
    // construction.
    EXPECT_EQ(Policy("LOOKUP_TEST_PATH")(c.file), c.expected) << "$LOOKUP_TEST_PATH=" << c.path;
  }
}

TEST_F(LookupTree, NoMatchThrows)
{
  std::string const a = root_ + "/a";
  // The file exists in b, but only a is on the path.
  EXPECT_THROW(Policy(a, Policy::ArgType::PATH_STRING)("only_b.txt"), cet::exception);
  EXPECT_THROW(Policy(a, Policy::ArgType::PATH_STRING)(root_ + "/a/missing.txt"), cet::exception);
  EXPECT_THROW(Policy(a, Policy::ArgType::PATH_STRING)(""), cet::exception);
  // An empty path yields no directories; the current directory is not searched instead.
  EXPECT_THROW(Policy("", Policy::ArgType::PATH_STRING)("both.txt"), cet::exception);
  ::unsetenv("LOOKUP_TEST_PATH");
  EXPECT_THROW(Policy("LOOKUP_TEST_PATH")("both.txt"), cet::exception);

  try {
    Policy(a, Policy::ArgType::PATH_STRING)("only_b.txt");
  }
  catch (cet::exception const& e) {
    std::string const what = e.what();
    // The message must name both the file and the path searched.
    EXPECT_NE(what.find("only_b.txt"), std::string::npos) << what;
    EXPECT_NE(what.find(a), std::string::npos) << what;
  }
}

} // namespace
