// CheckSim: entry functions of the built plug-in and the histogram that jobs
// over simulated and handcrafted data leave in the histogram file.

#include "KT30EventCheckPluginLibrary.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kt30::test::PluginLibrary;

TEST(CheckSimPlugin, ReportsAnAnalyzerOfLegacyThreadingWithoutConfigurationDescription)
{
  PluginLibrary const library{"quarlen_ArtModules_CheckSim_module"};
  kt30::test::expectLegacyModuleEntryPoints(library, art::ModuleType::analyzer, "CheckSim_module.cc");
  EXPECT_EQ(static_cast<int>(library.moduleType()), 3);
}

}  // namespace
