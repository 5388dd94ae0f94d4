// Reports the events it sees and, with "product" (an input tag), the int
// it finds there, taken from the handle without testing it. With
// "use_unconfigured_service" it asks for a service no job configures; with
// "log_messages" it logs one message of each severity at beginJob; with
// "log_transitions" one Info message "<transition> seen" at every beginRun
// and event.

#include "Trace.h"

#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Utilities/InputTag.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace fwtest {
  class FwTestAnalyzer : public art::EDAnalyzer {
  public:
    explicit FwTestAnalyzer(fhicl::ParameterSet const& p)
      : art::EDAnalyzer{p}
      , product_{p.get<std::string>("product", "")}
      , useUnconfiguredService_{p.get<bool>("use_unconfigured_service", false)}
      , logMessages_{p.get<bool>("log_messages", false)}
      , logTransitions_{p.get<bool>("log_transitions", false)}
    {}

    void beginJob() override
    {
      trace(moduleLabel(), "beginJob");
      if (useUnconfiguredService_)
        art::ServiceHandle<Unconfigured>{}->value = 1;
      if (logMessages_) {
        mf::LogDebug("FwTest") << "debug from " << moduleLabel();
        mf::LogInfo("FwTest") << "info from " << moduleLabel();
        mf::LogWarning("FwTest") << "warning from " << moduleLabel();
        mf::LogError("FwTest") << "error from " << moduleLabel();
      }
    }
    void endJob() override { trace(moduleLabel(), "endJob"); }
    void beginRun(art::Run const& r) override
    {
      trace(moduleLabel(), "beginRun " + std::to_string(r.run()));
      if (logTransitions_)
        mf::LogInfo("FwTest") << "beginRun seen";
    }
    void endRun(art::Run const& r) override { trace(moduleLabel(), "endRun " + std::to_string(r.run())); }
    void beginSubRun(art::SubRun const& sr) override
    {
      trace(moduleLabel(), "beginSubRun " + std::to_string(sr.run()) + ":" + std::to_string(sr.subRun()));
    }
    void endSubRun(art::SubRun const& sr) override
    {
      trace(moduleLabel(), "endSubRun " + std::to_string(sr.run()) + ":" + std::to_string(sr.subRun()));
    }

    void analyze(art::Event const& e) override
    {
      if (logTransitions_)
        mf::LogInfo("FwTest") << "event seen";
      std::string what = "analyze " + std::to_string(e.event());
      if (!product_.label().empty()) {
        art::Handle<int> h;
        e.getByLabel(product_, h);
        what += " value " + std::to_string(*h);
      }
      trace(moduleLabel(), what);
    }

  private:
    art::InputTag product_;
    bool useUnconfiguredService_;
    bool logMessages_;
    bool logTransitions_;
  };
}

DEFINE_ART_MODULE(fwtest::FwTestAnalyzer)
