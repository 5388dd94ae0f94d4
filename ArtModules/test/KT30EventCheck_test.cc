// KT30EventCheck: entry functions and settings of the built plug-in, and the
// diagnostics and decisions of jobs over simulated and handcrafted data.

#include "KT30EventCheckPluginLibrary.h"

#include "fhiclcpp/ParameterSet.h"
#include "fhiclcpp/exception.h"
#include "fhiclcpp/make_ParameterSet.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kt30::test::PluginLibrary;

PluginLibrary const& eventCheckLibrary()
{
  static PluginLibrary const library{"quarlen_ArtModules_KT30EventCheck_module"};
  return library;
}

TEST(KT30EventCheckPlugin, ReportsAFilterOfLegacyThreadingWithoutConfigurationDescription)
{
  kt30::test::expectLegacyModuleEntryPoints(eventCheckLibrary(), art::ModuleType::filter,
                                            "KT30EventCheck_module.cc");
  EXPECT_EQ(static_cast<int>(eventCheckLibrary().moduleType()), 2);
}

// The keys are read in a fixed order, and the first one missing is the one
// reported.
TEST(KT30EventCheckPlugin, MissingOrBadKeyIsAConfigurationErrorNamingIt)
{
  struct Case {
    char const* settings;
    char const* category;
    char const* key;
  };
  Case const cases[] = {
    {"", "cant_find", "raw_data_label"},
    {"expected_adc_values_V1720: 16000", "cant_find", "raw_data_label"},
    {"raw_data_label: daq", "cant_find", "uncompressed_V1720_label"},
    {"raw_data_label: daq uncompressed_V1720_label: unc", "cant_find", "expected_adc_values_V1720"},
    {"raw_data_label: daq uncompressed_V1720_label: unc expected_adc_values_V1720: -1", "type_mismatch",
     "expected_adc_values_V1720"},
    {"raw_data_label: daq uncompressed_V1720_label: unc expected_adc_values_V1720: many", "type_mismatch",
     "expected_adc_values_V1720"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.settings);
    auto const pset =
      fhicl::make_ParameterSet_from_string(std::string{"module_label: check module_type: KT30EventCheck "} + c.settings);
    try {
      eventCheckLibrary().makeModule(pset);
      ADD_FAILURE() << "the module was made";
    }
    catch (fhicl::exception const& e) {
      EXPECT_EQ(e.category(), c.category);
      EXPECT_NE(std::string{e.what()}.find(c.key), std::string::npos) << e.what();
    }
  }

  auto const complete = fhicl::make_ParameterSet_from_string(
    "module_label: check module_type: KT30EventCheck raw_data_label: daq "
    "uncompressed_V1720_label: unc expected_adc_values_V1720: 18446744073709551615");
  EXPECT_NE(eventCheckLibrary().makeModule(complete), nullptr);
}

}  // namespace
