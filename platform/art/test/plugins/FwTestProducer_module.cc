// Puts an int (its "value" plus the event number) under its "instance";
// "mode" makes it misbehave at put: "null", "undeclared" or "twice".

#include "Trace.h"

#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "fhiclcpp/ParameterSet.h"

#include <memory>

namespace fwtest {
  class FwTestProducer : public art::EDProducer {
  public:
    explicit FwTestProducer(fhicl::ParameterSet const& p)
      : art::EDProducer{p}
      , value_{p.get<int>("value")}
      , instance_{p.get<std::string>("instance", "")}
      , mode_{p.get<std::string>("mode", "normal")}
    {
      // Only an int is declared under this instance name, which is what makes the double put in
      // "undeclared" mode a product the framework was not told about.
      produces<int>(instance_);
    }

    void beginJob() override { trace(moduleLabel(), "beginJob"); }
    void endJob() override { trace(moduleLabel(), "endJob"); }
    void beginRun(art::Run& r) override { trace(moduleLabel(), "beginRun " + std::to_string(r.run())); }
    void endRun(art::Run& r) override { trace(moduleLabel(), "endRun " + std::to_string(r.run())); }
    void beginSubRun(art::SubRun& sr) override
    {
      trace(moduleLabel(), "beginSubRun " + std::to_string(sr.run()) + ":" + std::to_string(sr.subRun()));
    }
    void endSubRun(art::SubRun& sr) override
    {
      trace(moduleLabel(), "endSubRun " + std::to_string(sr.run()) + ":" + std::to_string(sr.subRun()));
    }

    void produce(art::Event& e) override
    {
      // Traced before any put, so the line shows that produce() was entered even when the put then
      // throws.
      trace(moduleLabel(), "produce " + std::to_string(e.run()) + ":" + std::to_string(e.subRun()) +
                             ":" + std::to_string(e.event()));
      if (mode_ == "null")
        e.put(std::unique_ptr<int>{}, instance_);
      else if (mode_ == "undeclared")
        e.put(std::make_unique<double>(1.5), instance_);
      else {
        // Reached for "normal" and for any other word that is not one of the two modes above,
        // since the mode is not checked. The event number is cast so that the sum is signed: value
        // 10 in event 3 stores 13, and value -5 stores -2.
        e.put(std::make_unique<int>(value_ + static_cast<int>(e.event())), instance_);
        // The second put uses the same type and instance name as the valid one just made, so only
        // the repetition can be at fault.
        if (mode_ == "twice")
          e.put(std::make_unique<int>(0), instance_);
      }
    }

  private:
    // Required in the configuration, unlike the instance name and the mode, which have defaults.
    int value_;
    std::string instance_;
    std::string mode_;
  };
}

DEFINE_ART_MODULE(fwtest::FwTestProducer)
