#ifndef art_Framework_Core_EDProducer_h
#define art_Framework_Core_EDProducer_h
// Base of modules that make products: produce() is called for every event
// on a path that reaches the module.

#include "art/Framework/Core/ModuleBase.h"
#include "art/Framework/Core/ModuleType.h"
#include "art/Framework/Core/ProductRegistryHelper.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Run.h"
#include "art/Framework/Principal/SubRun.h"

namespace art {
  class EDProducer : public ModuleBase, public ProductRegistryHelper {
  public:
    static constexpr ModuleType moduleType = ModuleType::producer;

    explicit EDProducer(fhicl::ParameterSet const& pset) : ModuleBase{pset} {}

    virtual void produce(Event&) = 0;
    virtual void beginRun(Run&) {}
    virtual void endRun(Run&) {}
    virtual void beginSubRun(SubRun&) {}
    virtual void endSubRun(SubRun&) {}
  };
}

#endif
