// Puts one artdaq::Fragments product per name in "instances", shaped by
// "fragments" and "words". With "unstreamable: true" it also puts a product
// of a type no streamer knows (instance "plain"); with "failAtEvent: N" it
// throws when it reaches event N; with "endJobPause: S" its endJob waits S
// seconds (a job slow to finish, for the tests that stop it by a signal).

#include "EvfTestData.h"

#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

#include <chrono>
#include <memory>
#include <thread>

namespace evftest {

  struct Unstreamable {
    int value;
  };

  class EvfFragmentsProducer : public art::EDProducer {
  public:
    explicit EvfFragmentsProducer(fhicl::ParameterSet const& p)
      : art::EDProducer{p}
      , instances_{p.get<std::vector<std::string>>("instances", {""})}
      , shape_{p.get<std::size_t>("fragments", 2), p.get<std::size_t>("words", 8)}
      , unstreamable_{p.get<bool>("unstreamable", false)}
      , failAtEvent_{p.get<unsigned>("failAtEvent", 0)}
      , endJobPause_{p.get<unsigned>("endJobPause", 0)}
    {
      for (auto const& instance : instances_)
        produces<artdaq::Fragments>(instance);
      if (unstreamable_)
        produces<Unstreamable>("plain");
    }

    void produce(art::Event& e) override
    {
      if (e.event() == failAtEvent_)
        throw cet::exception("EvfTest") << "failing on purpose at event " << e.event();
      for (auto const& instance : instances_)
        e.put(std::make_unique<artdaq::Fragments>(fragmentsFor(e.id(), instance, shape_)), instance);
      if (unstreamable_)
        e.put(std::make_unique<Unstreamable>(Unstreamable{1}), "plain");
    }

    void endJob() override { std::this_thread::sleep_for(std::chrono::seconds{endJobPause_}); }

  private:
    std::vector<std::string> instances_;
    Shape shape_;
    bool unstreamable_;
    unsigned failAtEvent_;
    unsigned endJobPause_;
  };

}

DEFINE_ART_MODULE(evftest::EvfFragmentsProducer)
