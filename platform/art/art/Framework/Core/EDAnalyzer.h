#ifndef art_Framework_Core_EDAnalyzer_h
#define art_Framework_Core_EDAnalyzer_h
// Base of modules that look at events without changing them; they sit on
// end paths and may select events by trigger path ("SelectEvents").

#include "art/Framework/Core/ModuleBase.h"
#include "art/Framework/Core/ModuleType.h"
#include "art/Framework/Core/Observer.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Run.h"
#include "art/Framework/Principal/SubRun.h"

namespace art {
  class EDAnalyzer : public ModuleBase, public Observer {
  public:
    static constexpr ModuleType moduleType = ModuleType::analyzer;

    explicit EDAnalyzer(fhicl::ParameterSet const& pset) : ModuleBase{pset}, Observer{pset} {}

    virtual void analyze(Event const&) = 0;
    virtual void beginRun(Run const&) {}
    virtual void endRun(Run const&) {}
    virtual void beginSubRun(SubRun const&) {}
    virtual void endSubRun(SubRun const&) {}
  };
}

#endif
