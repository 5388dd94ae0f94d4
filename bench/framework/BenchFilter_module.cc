// Passes every event.

#include "art/Framework/Core/EDFilter.h"
#include "art/Framework/Core/ModuleMacros.h"

namespace bench {
  class BenchFilter : public art::EDFilter {
  public:
    explicit BenchFilter(fhicl::ParameterSet const& p) : art::EDFilter{p} {}
    // The constant true keeps the trigger path going, so modules placed after this filter still
    // run.
    bool filter(art::Event&) override { return true; }
  };
}

DEFINE_ART_MODULE(bench::BenchFilter)
