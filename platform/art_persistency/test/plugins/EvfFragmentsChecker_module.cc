// Reports the runs, subruns and events it sees and, for each name in
// "instances", whether the artdaq::Fragments product of module "producer"
// equals, word for word, what EvfFragmentsProducer puts for that event:
//
//   @ <label> beginRun 1
//   @ <label> beginSubRun 1:0
//   @ <label> event 1:0:1 TPC equal PMT missing

#include "EvfTestData.h"

#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "fhiclcpp/ParameterSet.h"

namespace evftest {

  class EvfFragmentsChecker : public art::EDAnalyzer {
  public:
    explicit EvfFragmentsChecker(fhicl::ParameterSet const& p)
      : art::EDAnalyzer{p}
      , producer_{p.get<std::string>("producer")}
      , instances_{p.get<std::vector<std::string>>("instances", {""})}
      , shape_{p.get<std::size_t>("fragments", 2), p.get<std::size_t>("words", 8)}
    {
    }

    void beginRun(art::Run const& r) override { trace(moduleLabel(), "beginRun " + std::to_string(r.run())); }
    void beginSubRun(art::SubRun const& s) override
    {
      trace(moduleLabel(), "beginSubRun " + std::to_string(s.run()) + ":" + std::to_string(s.subRun()));
    }

    void analyze(art::Event const& e) override
    {
      std::string line = "event " + text(e.id());
      for (auto const& instance : instances_) {
        art::Handle<artdaq::Fragments> h;
        line += " " + (instance.empty() ? std::string{"-"} : instance) + " ";
        if (!e.getByLabel(producer_, instance, h))
          line += "missing";
        else
          line += sameWords(*h, fragmentsFor(e.id(), instance, shape_)) ? "equal" : "differs";
      }
      trace(moduleLabel(), line);
    }

  private:
    std::string producer_;
    std::vector<std::string> instances_;
    Shape shape_;
  };

}

DEFINE_ART_MODULE(evftest::EvfFragmentsChecker)
