// Puts one int per event: the smallest product a producer can make.

#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"

#include <memory>

namespace bench {
  class BenchProducer : public art::EDProducer {
  public:
    explicit BenchProducer(fhicl::ParameterSet const& p) : art::EDProducer{p} { produces<int>(); }
    void produce(art::Event& e) override { e.put(std::make_unique<int>(static_cast<int>(e.event()))); }
  };
}

DEFINE_ART_MODULE(bench::BenchProducer)
