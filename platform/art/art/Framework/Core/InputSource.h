#ifndef art_Framework_Core_InputSource_h
#define art_Framework_Core_InputSource_h
// Base of the job's source, which hands the framework one event after the
// other.
//
// readNext() returns the next event's principal, holding the event's id and
// time and any products read with it (inserted with
// EventPrincipal::put(description, product)), or null at the end of input.
// The framework ends and begins runs and subruns where the numbers change,
// asking readRun/readSubRun for their principals (empty by default; a source
// that stores run or subrun products inserts them there). The framework
// stops after "maxEvents" events when that is not negative (the -n option
// sets it), so a source need not count.
//
// A source library defines its class with DEFINE_ART_INPUT_SOURCE(klass),
// which gives it the C entry function make_source; the class has the
// constructor klass(fhicl::ParameterSet const&, art::InputSourceDescription&).
// The framework adds "module_label" ("source") and "module_type" to the
// source's settings, "fileNames" from -s and "maxEvents" from -n.

#include "art/Framework/Principal/EventPrincipal.h"
#include "art/Framework/Principal/RunPrincipal.h"
#include "art/Framework/Principal/SubRunPrincipal.h"
#include "canvas/Persistency/Provenance/ModuleDescription.h"

#include <memory>

namespace fhicl {
  class ParameterSet;
}

namespace art {
  struct InputSourceDescription {
    ModuleDescription moduleDescription;  // label "source", the source's type, the process
  };

  class InputSource {
  public:
    virtual ~InputSource() = default;

    virtual std::unique_ptr<EventPrincipal> readNext() = 0;
    virtual std::unique_ptr<RunPrincipal> readRun(RunID const& id)
    {
      return std::make_unique<RunPrincipal>(id);
    }
    virtual std::unique_ptr<SubRunPrincipal> readSubRun(SubRunID const& id)
    {
      return std::make_unique<SubRunPrincipal>(id);
    }
    virtual void beginJob() {}
    // Only when the job ends normally.
    virtual void endJob() {}
  };
}

#define DEFINE_ART_INPUT_SOURCE(klass)                                        \
  extern "C" std::unique_ptr<art::InputSource> make_source(                  \
    fhicl::ParameterSet const& pset, art::InputSourceDescription& desc)     \
  {                                                                           \
    return std::make_unique<klass>(pset, desc);                              \
  }

#endif
