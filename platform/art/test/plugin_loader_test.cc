// Finding a plug-in library by type along ART_PLUGIN_PATH.

#include "art/Utilities/PluginLoader.h"
#include "canvas/Utilities/Exception.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {
  // Two plug-in directories, put first on ART_PLUGIN_PATH.
  struct PluginDirs : ::testing::Test {
    // The process id keeps test processes running at the same time out of each other's
    // directories: process 4242 works in quarlen-plugins-4242. Tests within one process share the
    // name, so each must start after the previous TearDown has removed the tree.
    fs::path root = fs::temp_directory_path() / ("quarlen-plugins-" + std::to_string(::getpid()));
    fs::path first = root / "first";
    fs::path second = root / "second";

    void SetUp() override
    {
      fs::create_directories(first);
      fs::create_directories(second);
      // The doubled colon puts an empty entry between the two directories, which the search path
      // must skip. The final 1 replaces a value inherited from the environment.
      setenv("ART_PLUGIN_PATH", (first.string() + "::" + second.string()).c_str(), 1);
    }
    void TearDown() override
    {
      unsetenv("ART_PLUGIN_PATH");
      fs::remove_all(root);
    }
    // The temporary stream is closed at the end of the statement, so the file is complete before a
    // search sees it. Searching needs only its name; loading it must fail.
    static void touch(fs::path const& file) { std::ofstream{file} << "not a library"; }

    // Turns a lookup into text that the tests can search: the exception's message, or "found" if
    // nothing was thrown. A wrong category is recorded without stopping, so the message still
    // comes back. Other exception types pass through and fail the test.
    static std::string failure(std::string const& type, art::PluginKind kind)
    {
      try {
        art::findPluginLibrary(type, kind);
      }
      catch (art::Exception const& e) {
        EXPECT_EQ(e.categoryCode(), art::errors::Configuration);
        return e.explain_self();
      }
      return "found";
    }
  };
}

TEST_F(PluginDirs, SearchPathIsTheVariableThenTheLibrariesBesideTheExecutable)
{
  auto const dirs = art::pluginSearchPath();
  // An assertion that stops the test, because dirs[2] below needs three entries.
  ASSERT_EQ(dirs.size(), 3u);
  EXPECT_EQ(dirs[0], first.string());
  EXPECT_EQ(dirs[1], second.string());
  EXPECT_EQ(fs::path{dirs[2]}.filename(), "lib");
}

TEST_F(PluginDirs, FindsTheOneLibraryOfTheTypeAndKind)
{
  touch(second / "libpkg_Dir_Thing_module.so");
  touch(second / "libpkg_Thing_service.so");
  touch(second / "libpkg_OtherThing_module.so.1");
  EXPECT_EQ(art::findPluginLibrary("Thing", art::PluginKind::service), (second / "libpkg_Thing_service.so").string());
  EXPECT_EQ(art::findPluginLibrary("Dir_Thing", art::PluginKind::module),
            (second / "libpkg_Dir_Thing_module.so").string());
  // The type must be the whole name before the suffix.
  touch(second / "libpkg_MyThing_source.so");
  // libpkg_MyThing_source.so ends in "Thing_source.so" but has no underscore right before "Thing",
  // so it must not count as a match.
  EXPECT_NE(failure("Thing", art::PluginKind::source).find("no file lib*_Thing_source.so"), std::string::npos);
}

TEST_F(PluginDirs, EarlierDirectoryHidesTheSameFileName)
{
  touch(first / "libpkg_Thing_module.so");
  touch(second / "libpkg_Thing_module.so");
  EXPECT_EQ(art::findPluginLibrary("Thing", art::PluginKind::module), (first / "libpkg_Thing_module.so").string());
}

TEST_F(PluginDirs, NoneOrSeveralIsAnErrorNamingTypeAndPath)
{
  auto const none = failure("Missing", art::PluginKind::module);
  EXPECT_NE(none.find("'Missing'"), std::string::npos) << none;
  // The message joins the directories with a single colon, so the empty entry is gone here too.
  EXPECT_NE(none.find(first.string() + ":" + second.string()), std::string::npos) << none;

  // Unlike the previous test the file names differ, so neither file hides the other and the type
  // is ambiguous.
  touch(first / "liba_Twice_module.so");
  touch(second / "libb_Twice_module.so");
  auto const several = failure("Twice", art::PluginKind::module);
  EXPECT_NE(several.find("several"), std::string::npos) << several;
  EXPECT_NE(several.find((first / "liba_Twice_module.so").string()), std::string::npos) << several;
  EXPECT_NE(several.find((second / "libb_Twice_module.so").string()), std::string::npos) << several;
}

TEST_F(PluginDirs, UnloadableFileAndMissingEntryFunctionAreClearErrors)
{
  // The name matches, so the search succeeds and the error has to come from loading the text.
  touch(first / "libpkg_Broken_module.so");
  try {
    art::PluginLibrary{"Broken", art::PluginKind::module};
    FAIL() << "loaded a text file";
  }
  catch (art::Exception const& e) {
    EXPECT_NE(e.explain_self().find("cannot load"), std::string::npos) << e.what();
  }
  // ART_PLUGIN_PATH holds only the temporary directories here, so this library is found through
  // the "lib" entry that ends the search path.
  art::PluginLibrary const real{"FwTestProducer", art::PluginKind::module};
  try {
    real.function<void()>("create_service_helper");
    FAIL() << "found a service entry in a module library";
  }
  catch (art::Exception const& e) {
    EXPECT_NE(e.explain_self().find("'create_service_helper'"), std::string::npos) << e.what();
  }
}
