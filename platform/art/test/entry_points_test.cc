// The C entry functions of a module library and of a service library, as
// the framework calls them.

#include "FwTestRecorder_service.h"

#include "art/Framework/Core/ModuleBase.h"
#include "art/Framework/Core/ModuleType.h"
#include "art/Framework/Core/ProcessingFrame.h"
#include "art/Framework/Core/ProductRegistryHelper.h"
#include "art/Framework/Core/SharedResourcesRegistry.h"
#include "art/Framework/Core/Worker.h"
#include "art/Framework/Core/WorkerParams.h"
#include "art/Framework/Services/Registry/ActivityRegistry.h"
#include "art/Framework/Services/Registry/ServiceHelper.h"
#include "art/Utilities/PluginLoader.h"
#include "canvas/Utilities/Exception.h"
#include "fhiclcpp/ParameterSet.h"
#include "fhiclcpp/exception.h"
#include "fhiclcpp/types/ConfigurationTable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {
  using MakeModule = art::ModuleBase*(fhicl::ParameterSet const&, art::ProcessingFrame const&);
  using MakeWorker = art::Worker*(std::shared_ptr<art::ModuleBase>, art::ModuleDescription const&,
                                  art::WorkerParams const&);
  using AllowedConfiguration = std::unique_ptr<fhicl::ConfigurationTable>(std::string const&);
  using SourceLocation = std::string();
  using CreateServiceHelper = std::unique_ptr<art::detail::ServiceHelperBase>();

  // A complete set for FwTestProducer. The label and instance come back in the branch name
  // int_daq_V1724_TEST, and a test that needs a broken set erases a key from its own copy.
  fhicl::ParameterSet producerSettings()
  {
    fhicl::ParameterSet p;
    p.put("module_label", std::string{"daq"});
    p.put("module_type", std::string{"FwTestProducer"});
    p.put("value", 3);
    p.put("instance", std::string{"V1724"});
    return p;
  }

  // Runs f with another working directory.
  template <class F>
  auto inDirectory(std::filesystem::path const& dir, F f)
  {
    // The working directory belongs to the whole process, so it is put back before the result is
    // returned; otherwise relative paths in later tests would resolve elsewhere.
    auto const old = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    auto result = f();
    std::filesystem::current_path(old);
    return result;
  }
}

TEST(ModuleEntryPoints, KindThreadingAndDescription)
{
  struct Case {
    char const* type;
    art::ModuleType kind;
  };
  // The type name serves twice: it selects the library to load, and with "_module.cc" added it is
  // the expected source file name.
  for (auto const& c : {Case{"FwTestProducer", art::ModuleType::producer},
                        Case{"FwTestFilter", art::ModuleType::filter},
                        Case{"FwTestAnalyzer", art::ModuleType::analyzer}}) {
    art::PluginLibrary const lib{c.type, art::PluginKind::module};
    EXPECT_EQ(lib.function<art::ModuleType()>("moduleType")(), c.kind) << c.type;
    EXPECT_EQ(static_cast<int>(lib.function<art::ModuleThreadingType()>("moduleThreadingType")()), 1);
    auto* allowed = lib.function<AllowedConfiguration>("allowed_configuration");
    // A null result means the library offers no description of its keys, whatever name is passed.
    EXPECT_EQ(allowed(""), nullptr);
    EXPECT_EQ(allowed(c.type), nullptr);

    auto* location = lib.function<SourceLocation>("get_source_location");
    auto const here = location();
    EXPECT_TRUE(std::filesystem::path{here}.is_absolute()) << here;
    EXPECT_EQ(std::filesystem::path{here}.filename(), std::string{c.type} + "_module.cc");
    // This holds only while the sources still lie at the path recorded when the library was built.
    EXPECT_TRUE(std::filesystem::exists(here)) << here;
    // Asked again from the temporary directory, the library must give the same path, because a
    // relative path is resolved against the initial directory and not the current one.
    EXPECT_EQ(inDirectory(std::filesystem::temp_directory_path(), location), here);
  }
  // Pins the numbers behind the enumerators; the comparisons in the loop use the names and would
  // not notice a renumbering.
  EXPECT_EQ(static_cast<int>(art::ModuleType::producer), 1);
  EXPECT_EQ(static_cast<int>(art::ModuleType::filter), 2);
  EXPECT_EQ(static_cast<int>(art::ModuleType::analyzer), 3);
}

TEST(ModuleEntryPoints, MakeModulePassesTheConstructorsExceptionThrough)
{
  art::PluginLibrary const lib{"FwTestProducer", art::PluginKind::module};
  auto* make = lib.function<MakeModule>("make_module");
  auto settings = producerSettings();
  // Without this key the constructor must throw. The exception has to arrive as fhicl::exception,
  // not wrapped in another type, so that the caller can add the module's label and type itself.
  settings.erase("value");
  art::ProcessingFrame const frame{art::ScheduleID::first()};
  try {
    // The entry function returns an owning raw pointer; the delete frees the module should the
    // call return after all.
    delete make(settings, frame);
    FAIL() << "no exception";
  }
  catch (fhicl::exception const& e) {
    EXPECT_EQ(e.category(), "cant_find");
    EXPECT_NE(e.explain_self().find("value"), std::string::npos);
  }
}

TEST(ModuleEntryPoints, WorkerRegistersProductsOnTheFirstScheduleOnly)
{
  art::PluginLibrary const lib{"FwTestProducer", art::PluginKind::module};
  auto* make = lib.function<MakeModule>("make_module");
  auto* makeWorker = lib.function<MakeWorker>("make_worker_from_module");
  art::ModuleDescription const md{"daq", "FwTestProducer", "TEST"};

  // Index 0 is the first schedule and 1 stands for any later one; both get fresh lists, so nothing
  // registered in one round shows in the other.
  for (std::size_t schedule : {0u, 1u}) {
    // The shared_ptr takes over the raw pointer from make_module at once, so the test and the
    // worker can share the module from here on.
    std::shared_ptr<art::ModuleBase> module{make(producerSettings(), art::ProcessingFrame{art::ScheduleID{schedule}})};
    art::ProductDescriptions produced;
    art::SharedResourcesRegistry resources;
    // The worker's creation reports back through these parameters: produced and resources are
    // filled by way of wp and inspected below.
    art::WorkerParams const wp{produced, resources, art::ScheduleID{schedule}, "TEST"};
    std::unique_ptr<art::Worker> worker{makeWorker(module, md, wp)};
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(worker->moduleType(), art::ModuleType::producer);
    EXPECT_EQ(&worker->module(), module.get());
    EXPECT_EQ(worker->description().moduleLabel(), "daq");
    // One share is the test's and one the worker's; the shared_ptr passed by value to the entry
    // function must not leave a third behind.
    EXPECT_EQ(module.use_count(), 2) << "the worker shares the module";

    // The module is known here only as a ModuleBase, so the cast finds out at run time whether it
    // also carries product declarations.
    auto const* helper = dynamic_cast<art::ProductRegistryHelper const*>(module.get());
    ASSERT_NE(helper, nullptr);
    ASSERT_EQ(helper->productDescriptions().size(), 1u) << "described on every schedule";
    EXPECT_EQ(helper->productDescriptions()[0].branchName(), "int_daq_V1724_TEST");
    // Describing and registering are separate steps. Each schedule's module has its own
    // description, but only schedule 0 adds it to the job's list and counts as a user of the
    // legacy resource, so two schedules give one entry and not two.
    if (schedule == 0) {
      ASSERT_EQ(produced.size(), 1u);
      EXPECT_EQ(produced[0].branchName(), "int_daq_V1724_TEST");
      EXPECT_EQ(resources.users(art::SharedResourcesRegistry::legacy), 1u);
    }
    else {
      EXPECT_TRUE(produced.empty());
      EXPECT_EQ(resources.users(art::SharedResourcesRegistry::legacy), 0u);
    }
    worker.reset();
    EXPECT_EQ(module.use_count(), 1) << "the worker gave up its share";
  }
}

TEST(ServiceEntryPoints, HelperMakesALegacyServiceThatWatchesRuns)
{
  art::PluginLibrary const lib{"FwTestRecorder", art::PluginKind::service};
  auto helper = lib.function<CreateServiceHelper>("create_service_helper")();
  ASSERT_NE(helper, nullptr);
  EXPECT_EQ(helper->scope(), art::ServiceScope::LEGACY);
  EXPECT_EQ(static_cast<int>(art::ServiceScope::LEGACY), 0);
  EXPECT_FALSE(helper->is_interface_impl());
  // This comparison is what backs the unchecked static_cast of getService() further down.
  EXPECT_EQ(helper->get_typeid(), typeid(fwtest::FwTestRecorder));
  EXPECT_EQ(lib.function<AllowedConfiguration>("allowed_configuration")(""), nullptr);
  auto const location = lib.function<SourceLocation>("get_source_location")();
  EXPECT_EQ(std::filesystem::path{location}.filename(), "FwTestRecorder_service.cc");
  EXPECT_TRUE(std::filesystem::path{location}.is_absolute());

  fhicl::ParameterSet pset;
  pset.put("service_type", std::string{"FwTestRecorder"});
  art::ActivityRegistry registry;
  auto wrapper = helper->make(pset, registry);
  auto* service = static_cast<fwtest::FwTestRecorder*>(wrapper->getService());
  // -1 means that no run has begun yet.
  EXPECT_EQ(service->currentRun(), -1);
  // The callbacks are there as soon as make returns, before any run begins.
  EXPECT_FALSE(registry.sPreBeginRun.empty());
  EXPECT_FALSE(registry.sPreEndRun.empty());

  // A legacy service refuses a job with more than one thread, before it is made.
  art::detail::setRequestedThreads(4);
  // A second registry is needed because the first already holds the callbacks of the service made
  // above.
  art::ActivityRegistry other;
  EXPECT_THROW(helper->make(pset, other), art::Exception);
  // An empty list shows that the refusal came before the service could attach its callbacks.
  EXPECT_TRUE(other.sPreBeginRun.empty());
  // The thread count is a global setting; left at 4, it would make later legacy services in this
  // program refuse too.
  art::detail::setRequestedThreads(1);
}
