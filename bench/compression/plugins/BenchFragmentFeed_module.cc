// Puts the benchmark's fragments of the event (see ModuleFeed.h) under the
// configured instance name, as a source would, for the modules after it.

#include "bench/compression/ModuleFeed.h"

#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "fhiclcpp/ParameterSet.h"

#include <memory>
#include <string>

namespace quarlen::bench {

class BenchFragmentFeed : public art::EDProducer {
public:
  explicit BenchFragmentFeed(fhicl::ParameterSet const& p)
    : art::EDProducer{p}, instance_{p.get<std::string>("instance_name")} {
    produces<FeedEvent>(instance_);
  }

  void produce(art::Event& e) override { e.put(std::make_unique<FeedEvent>(feedEvent(e.event())), instance_); }

private:
  std::string instance_;
};

}  // namespace quarlen::bench

DEFINE_ART_MODULE(quarlen::bench::BenchFragmentFeed)
