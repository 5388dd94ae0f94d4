// Where the table-code modules look for their table file: the variable
// named by "table_file_path", the setting itself as a search path, or the
// working directory; the same rules for the compressor and the
// decompressor.

#include "KT30CompressionTestSupport.h"

#include "cetlib_except/exception.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

using namespace kt30::test;

struct TableModule {
  char const* name;
  PluginLibrary const& (*library)();
  char const* type;
  char const* settings;
};

TableModule const tableModules[] = {
  {"compressor", compressionLibrary, "KT30Compression", "instance_name: V1720 use_diffs: false"},
  {"decompressor", decompressionLibrary, "KT30Decompression", "compressed_label: comp instance_name: V1720"},
};

// "@" in a setting or a variable's value stands for the scratch directory.
std::string expand(std::string text, std::string const& dir)
{
  for (auto at = text.find('@'); at != std::string::npos; at = text.find('@')) {
    text.replace(at, 1, dir);
  }
  return text;
}

struct Case {
  char const* what;
  char const* variable;                 // the variable the case sets or unsets
  std::optional<std::string> value;     // its value; none: unset
  std::optional<std::string> path;      // "table_file_path"; none: the default
  bool in_working_directory;            // whether t.table is also in the working directory
  bool found;
  std::optional<std::string> value_after;  // of the variable; none: unset
  // Not found: how the error says where the file was looked for.
  char const* searched = nullptr;
};

// The table t.table lies in @/elsewhere, @/tables.d and @/vardir, and in
// the working directory @ when the case says so.
Case const cases[] = {
  {"unset variable: it becomes \".\", the working directory", "TARNWICK_CONFIG_PATH", std::nullopt, std::nullopt,
   true, true, "."},
  {"unset variable: only the working directory is searched", "TARNWICK_CONFIG_PATH", std::nullopt, std::nullopt,
   false, false, ".",
   "; searched for along \".\" (set by the environment variable TARNWICK_CONFIG_PATH named by \"table_file_path\", "
   "which was unset and is now \".\"), then as a plain name in the working directory"},
  {"a slash: a search path that misses the file", "TARNWICK_CONFIG_PATH", std::nullopt, "/nowhere:@/none", false,
   false, std::nullopt, "; searched for along \"/nowhere:@/none\" (set by \"table_file_path\"), then"},
  {"a variable's directories that miss the file", "KT30_TEST_TABLES", "@/none:/nowhere", "KT30_TEST_TABLES", false,
   false, "@/none:/nowhere",
   "; searched for along \"@/none:/nowhere\" (set by the environment variable KT30_TEST_TABLES named by "
   "\"table_file_path\"), then"},
  {"a slash: the setting is the search path", "TARNWICK_CONFIG_PATH", std::nullopt, "/nowhere:@/elsewhere", false,
   true, std::nullopt},
  {"a dot: the setting is the search path", "tables.d", std::nullopt, "tables.d", false, true, std::nullopt},
  {"a variable of exactly that name is the search path even with a dot", "nodir.d", "@/vardir", "nodir.d", false,
   true, "@/vardir"},
  {"a variable holds a list of directories", "KT30_TEST_TABLES", "@/none:@/vardir", "KT30_TEST_TABLES", false,
   true, "@/none:@/vardir"},
  {"an existing empty variable is left alone", "KT30_TEST_TABLES", "", "KT30_TEST_TABLES", true, true, ""},
  {"an existing empty variable searches nothing", "KT30_TEST_TABLES", "", "KT30_TEST_TABLES", false, false, "",
   "; searched for along an empty search path (set by the environment variable KT30_TEST_TABLES"},
  {"a file the search misses is read under its plain name", "TARNWICK_CONFIG_PATH", "@/none", std::nullopt, true,
   true, "@/none"},
};

TEST(KT30CompressionTableFile, SearchPathFromTheVariableTheSettingOrTheWorkingDirectory)
{
  for (TableModule const& module : tableModules) {
    for (Case const& c : cases) {
      SCOPED_TRACE(std::string{module.name} + ": " + c.what);
      ScratchDirectory dir{"kt30tablefile"};
      std::string const at = dir.path().string();
      for (char const* place : {"elsewhere", "tables.d", "vardir"}) {
        dir.write(std::string{place} + "/t.table", smallTable);
      }
      if (c.in_working_directory) {
        dir.write("t.table", smallTable);
      }
      std::optional<std::string> const value =
        c.value ? std::optional<std::string>{expand(*c.value, at)} : std::nullopt;
      ScopedEnv const variable{c.variable, value ? value->c_str() : nullptr};

      std::string settings = std::string{module.settings} + " use_db_for_table: false table_file: \"t.table\"";
      if (c.path) {
        settings += " table_file_path: \"" + expand(*c.path, at) + "\"";
      }
      try {
        Module m{module.library(), module.type, "m", settings};
        EXPECT_TRUE(c.found) << "the table was found";
      }
      catch (cet::exception const& e) {
        EXPECT_FALSE(c.found) << e.what();
        EXPECT_EQ(e.category(), "CodeTable");
        // The reader was given the plain name, and the error says where
        // the file was looked for.
        EXPECT_EQ(e.explain_self().rfind("cannot open code table file \"t.table\"; ", 0), 0u) << e.what();
        ASSERT_NE(c.searched, nullptr);
        EXPECT_NE(e.explain_self().find(expand(c.searched, at)), std::string::npos) << e.what();
      }

      char const* const after = std::getenv(c.variable);
      if (c.value_after) {
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(after, expand(*c.value_after, at));
      }
      else {
        EXPECT_EQ(after, nullptr) << after;
      }
    }
  }
}

}  // namespace
