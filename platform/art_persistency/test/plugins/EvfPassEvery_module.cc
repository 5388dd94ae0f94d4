// Passes the events whose number is a multiple of "n".

#include "art/Framework/Core/EDFilter.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "fhiclcpp/ParameterSet.h"

namespace evftest {

  class EvfPassEvery : public art::EDFilter {
  public:
    explicit EvfPassEvery(fhicl::ParameterSet const& p) : art::EDFilter{p}, n_{p.get<unsigned>("n")} {}
    bool filter(art::Event& e) override { return n_ != 0 && e.event() % n_ == 0; }

  private:
    unsigned n_;
  };

}

DEFINE_ART_MODULE(evftest::EvfPassEvery)
