// Getting and putting products through the views modules see, and the
// service registry behind ServiceHandle.

#include "art/Framework/Core/ProductRegistryHelper.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "art/Framework/Services/Registry/ServiceRegistry.h"
#include "canvas/Utilities/Exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {
  // The products the event's producer may put: an int without an instance name, an int "b" and a
  // vector "v". A put is checked against this list by type and instance together.
  struct Declarations : art::ProductRegistryHelper {
    Declarations()
    {
      produces<int>();
      produces<int>("b");
      produces<std::vector<double>>("v");
    }
  };

  // An event seen by the producer "prod" of process "NOW".
  struct EventFixture : ::testing::Test {
    // Members are initialised in the order of declaration, and event is built from the three
    // before it, so it must stay last. GoogleTest makes a new fixture for each test, so no
    // products carry over.
    art::EventPrincipal ep{art::EventID{3, 1, 42}};
    art::ModuleDescription md{"prod", "Prod", "NOW"};
    Declarations declared;
    art::Event event{ep, md, &declared};

    // Puts straight into the principal, past the declaration check of Event::put, so a product can
    // bear the label and process of some other producer.
    template <class T>
    void insert(std::string const& label, std::string const& process, T value)
    {
      ep.put(art::BranchDescription{typeid(T), label, "", process},
             std::make_unique<art::Wrapper<T>>(std::make_unique<T>(value)));
    }
  };

  // Hands the exception back as a value, so a test can check both category and text. When nothing
  // is thrown the Unknown category makes the caller's comparison fail; exceptions of other types
  // pass through.
  template <class F>
  art::Exception caught(F f)
  {
    try {
      f();
    }
    catch (art::Exception const& e) {
      return e;
    }
    return art::Exception{art::errors::Unknown, "nothing was thrown"};
  }
}

TEST_F(EventFixture, PutProductsAreFoundByTypeLabelAndInstance)
{
  event.put(std::make_unique<int>(7));
  event.put(std::make_unique<int>(8), "b");
  event.put(std::make_unique<std::vector<double>>(3, 0.5), "v");

  art::Handle<int> h;
  EXPECT_TRUE(event.getByLabel("prod", "", h));
  EXPECT_EQ(*h, 7);
  // The same handle is used again; a successful lookup replaces what it held, so it now gives 8
  // and not 7.
  EXPECT_TRUE(event.getByLabel(art::InputTag{"prod:b"}, h));
  EXPECT_EQ(*h.product(), 8);
  EXPECT_EQ(event.getValidHandle<std::vector<double>>(art::InputTag{"prod", "v", "NOW"})->size(), 3u);
  EXPECT_EQ(ep.products().size(), 3u);
  // Products keep the order in which they were put, so index 1 is the int "b"; its name joins
  // type, label, instance and process with underscores.
  EXPECT_EQ(ep.products()[1].description.branchName(), "int_prod_b_NOW");
  EXPECT_EQ(event.id(), (art::EventID{3, 1, 42}));
  EXPECT_EQ(event.event(), 42u);
}

TEST_F(EventFixture, EmptyProcessFindsTheLatestAndANamedProcessOnlyItsOwn)
{
  // Both products differ only in process. The one put last, from RECO, is the latest, so a tag
  // without a process gives 2.
  insert<int>("raw", "DAQ", 1);
  insert<int>("raw", "RECO", 2);
  EXPECT_EQ(*event.getValidHandle<int>(art::InputTag{"raw"}), 2);
  EXPECT_EQ(*event.getValidHandle<int>(art::InputTag{"raw", "", "DAQ"}), 1);
  art::Handle<int> h;
  // A named process that has no such product fails; the lookup doesn't fall back to DAQ or RECO.
  EXPECT_FALSE(event.getByLabel(art::InputTag{"raw", "", "SIM"}, h));
  art::Handle<double> wrongType;
  EXPECT_FALSE(event.getByLabel(art::InputTag{"raw"}, wrongType));
}

TEST_F(EventFixture, FailedLookupThrowsProductNotFoundOnDereference)
{
  // getByLabel reports a miss by returning false and leaves the reason in the handle, which throws
  // it when dereferenced. getValidHandle has no such delay and throws in the call itself.
  art::Handle<int> h;
  EXPECT_FALSE(event.getByLabel("daq", "V1724", h));
  EXPECT_FALSE(h.isValid());
  EXPECT_TRUE(h.failedToGet());
  for (auto const& e : {caught([&] { (void)*h; }), caught([&] { (void)h.product(); }),
                        caught([&] { event.getValidHandle<int>(art::InputTag{"daq:V1724"}); })}) {
    EXPECT_EQ(e.categoryCode(), art::errors::ProductNotFound) << e.what();
    for (char const* text : {"'int'", "'daq'", "'V1724'", "run: 3 subRun: 1 event: 42"})
      EXPECT_NE(e.explain_self().find(text), std::string::npos) << text << " not in " << e.what();
  }
  // This handle was never used in a lookup, so there is no missing product to report and the
  // category differs.
  EXPECT_EQ(caught([] { (void)*art::Handle<int>{}; }).categoryCode(), art::errors::NullPointerError);
}

TEST_F(EventFixture, PutRefusesNullUndeclaredAndSecondProducts)
{
  // This put must succeed first, as it is what makes the last case below a second product.
  event.put(std::make_unique<int>(1), "b");
  struct Case {
    char const* name;
    std::function<void()> put;
    char const* text;
  };
  std::vector<Case> const cases{
    {"null", [&] { event.put(std::unique_ptr<int>{}); }, "null pointer"},
    {"undeclared type", [&] { event.put(std::make_unique<float>(1.f)); }, "did not declare"},
    {"undeclared instance", [&] { event.put(std::make_unique<int>(1), "c"); }, "did not declare"},
    {"second product", [&] { event.put(std::make_unique<int>(2), "b"); }, "a second time"},
  };
  for (auto const& c : cases) {
    auto const e = caught(c.put);
    EXPECT_EQ(e.categoryCode(), art::errors::ProductPutFailure) << c.name << ": " << e.what();
    EXPECT_NE(e.explain_self().find(c.text), std::string::npos) << c.name << ": " << e.what();
    EXPECT_NE(e.explain_self().find("'prod'"), std::string::npos) << c.name << ": " << e.what();
  }
  // The four refused puts left nothing behind: there is still one product, with the first value 1
  // and not the 2 of the second attempt.
  ASSERT_EQ(ep.products().size(), 1u);
  EXPECT_EQ(*event.getValidHandle<int>(art::InputTag{"prod:b"}), 1);

  // An event without declarations refuses even an int, which the fixture's own event accepts.
  art::Event observer{ep, md, nullptr};
  EXPECT_EQ(caught([&] { observer.put(std::make_unique<int>(1)); }).categoryCode(),
            art::errors::ProductPutFailure);
}

TEST(ProductRegistryHelper, SecondDeclarationOfATypeAndInstanceIsRefused)
{
  // The repeated pair is refused while the constructor runs, so the error comes before any event
  // is seen.
  struct Twice : art::ProductRegistryHelper {
    Twice() { produces<int>("x"); produces<int>("x"); }
  };
  EXPECT_EQ(caught([] { Twice{}; }).categoryCode(), art::errors::ProductRegistrationFailure);
}

namespace {
  struct Counter {
    int count{0};
  };
}

TEST(ServiceHandle, ThrowsServiceNotFoundUnlessTheJobHasTheService)
{
  auto& registry = art::ServiceRegistry::instance();
  // The registry is shared by the whole program, so it is emptied both before and after use.
  registry.clear();
  auto const e = caught([] { art::ServiceHandle<Counter>{}; });
  EXPECT_EQ(e.categoryCode(), art::errors::ServiceNotFound);
  EXPECT_NE(e.explain_self().find("Counter"), std::string::npos) << e.what();

  auto counter = std::make_shared<Counter>();
  registry.addMade(counter);
  // The handle refers to the registered object itself, so the 5 written through it is seen in
  // counter.
  art::ServiceHandle<Counter>{}->count = 5;
  EXPECT_EQ(counter->count, 5);
  registry.clear();
  // Back to 1: the registry dropped its share, and the temporary handle kept none.
  EXPECT_EQ(counter.use_count(), 1);
  EXPECT_THROW(art::ServiceHandle<Counter>{}, art::Exception);
}
