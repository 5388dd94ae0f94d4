// Looks up the int of "product" (when set) in every event.

#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "canvas/Utilities/InputTag.h"

namespace bench {
  class BenchAnalyzer : public art::EDAnalyzer {
  public:
    explicit BenchAnalyzer(fhicl::ParameterSet const& p)
      : art::EDAnalyzer{p}, product_{p.get<std::string>("product", "")}
    {}
    void analyze(art::Event const& e) override
    {
      // Without "product" the label stays empty and no lookup is made, so one module serves both
      // the idle and the reading scenarios.
      if (!product_.label().empty())
        sum_ += *e.getValidHandle<int>(product_);
    }

  private:
    art::InputTag product_;
    // Wider than the int products, so a long job can add many of them up.
    long long sum_{0};
  };
}

DEFINE_ART_MODULE(bench::BenchAnalyzer)
