// Passes the events whose number is a multiple of "pass_every".

#include "Trace.h"

#include "art/Framework/Core/EDFilter.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "fhiclcpp/ParameterSet.h"

namespace fwtest {
  class FwTestFilter : public art::EDFilter {
  public:
    // "pass_every" has no default, so each configuration must give it, and it must be above zero
    // because filter() takes a remainder by it.
    explicit FwTestFilter(fhicl::ParameterSet const& p)
      : art::EDFilter{p}, passEvery_{p.get<unsigned>("pass_every")}
    {}

    void beginRun(art::Run& r) override { trace(moduleLabel(), "beginRun " + std::to_string(r.run())); }

    bool filter(art::Event& e) override
    {
      // With pass_every 3, events 3 and 6 pass while 4 leaves remainder 1 and is rejected.
      bool const pass = e.event() % passEvery_ == 0;
      trace(moduleLabel(), "filter " + std::to_string(e.event()) + (pass ? " pass" : " reject"));
      return pass;
    }

  private:
    unsigned passEvery_;
  };
}

DEFINE_ART_MODULE(fwtest::FwTestFilter)
