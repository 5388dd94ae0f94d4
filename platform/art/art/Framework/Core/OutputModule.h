#ifndef art_Framework_Core_OutputModule_h
#define art_Framework_Core_OutputModule_h
// Base of modules that write events out. They sit on end paths and see the
// events their "SelectEvents" trigger paths accepted (all when absent),
// with every product of the event: those read by the source and those made
// in this process. The framework sets "fileName" from the -o option.
//
// endJob() is called only when the job ends normally: an output module
// closes its file under its final name there, and a job that fails never
// calls it.

#include "art/Framework/Core/ModuleBase.h"
#include "art/Framework/Core/ModuleType.h"
#include "art/Framework/Core/Observer.h"
#include "art/Framework/Principal/EventPrincipal.h"
#include "art/Framework/Principal/RunPrincipal.h"
#include "art/Framework/Principal/SubRunPrincipal.h"

namespace art {
  class OutputModule : public ModuleBase, public Observer {
  public:
    static constexpr ModuleType moduleType = ModuleType::output_module;

    explicit OutputModule(fhicl::ParameterSet const& pset) : ModuleBase{pset}, Observer{pset} {}

    // One selected event; ep.products() are all its products and
    // ep.triggerResults() the outcome of every trigger path.
    virtual void write(EventPrincipal const& ep) = 0;
    virtual void beginRun(RunPrincipal const&) {}
    virtual void beginSubRun(SubRunPrincipal const&) {}
    // At the end of a subrun and of a run, with their products.
    virtual void writeSubRun(SubRunPrincipal const&) {}
    virtual void writeRun(RunPrincipal const&) {}
  };
}

#endif
