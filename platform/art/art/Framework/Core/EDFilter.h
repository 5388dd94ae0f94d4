#ifndef art_Framework_Core_EDFilter_h
#define art_Framework_Core_EDFilter_h
// Base of modules that decide whether an event goes on along a trigger
// path: filter() returning false ends the path for that event. A filter may
// also make products.

#include "art/Framework/Core/ModuleBase.h"
#include "art/Framework/Core/ModuleType.h"
#include "art/Framework/Core/ProductRegistryHelper.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Run.h"
#include "art/Framework/Principal/SubRun.h"

namespace art {
  class EDFilter : public ModuleBase, public ProductRegistryHelper {
  public:
    static constexpr ModuleType moduleType = ModuleType::filter;
    static constexpr bool Pass = true;
    static constexpr bool Fail = false;

    explicit EDFilter(fhicl::ParameterSet const& pset) : ModuleBase{pset} {}

    virtual bool filter(Event&) = 0;
    virtual void beginRun(Run&) {}
    virtual void endRun(Run&) {}
    virtual void beginSubRun(SubRun&) {}
    virtual void endSubRun(SubRun&) {}
  };
}

#endif
