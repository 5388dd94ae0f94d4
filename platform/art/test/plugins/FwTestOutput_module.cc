// An output module that writes nothing but reports what it is given: its
// file name, and per event the trigger results and the products.

#include "Trace.h"

#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Core/OutputModule.h"
#include "fhiclcpp/ParameterSet.h"

namespace fwtest {
  class FwTestOutput : public art::OutputModule {
  public:
    explicit FwTestOutput(fhicl::ParameterSet const& p)
      : art::OutputModule{p}, fileName_{p.get<std::string>("fileName", "")}
    {}

    void beginJob() override { trace(moduleLabel(), "fileName " + fileName_); }
    void endJob() override { trace(moduleLabel(), "endJob"); }
    void writeRun(art::RunPrincipal const& rp) override
    {
      trace(moduleLabel(), "writeRun " + std::to_string(rp.id().run()));
    }

    void write(art::EventPrincipal const& ep) override
    {
      std::string what = "write " + std::to_string(ep.id().event());
      for (auto const& path : ep.triggerResults().paths())
        what += " " + path.name + (path.accepted ? "+" : "-");
      for (auto const& p : ep.products())
        what += " " + p.description.branchName();
      trace(moduleLabel(), what);
    }

  private:
    std::string fileName_;
  };
}

DEFINE_ART_MODULE(fwtest::FwTestOutput)
