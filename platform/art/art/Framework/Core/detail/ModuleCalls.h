#ifndef art_Framework_Core_detail_ModuleCalls_h
#define art_Framework_Core_detail_ModuleCalls_h
// How a worker calls each kind of module: wrap the principal in the view
// the module sees (only a producer's or filter's event view takes puts) and
// call the module's transition.

#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/EDFilter.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/OutputModule.h"

namespace art::detail {
  template <class View, class Module, class Arg, class P>
  void callWithView(Module& module, void (Module::*transition)(Arg), P& principal)
  {
    View view{principal, module.moduleDescription(), nullptr};
    (module.*transition)(view);
  }

  template <class Module>
  void beginRun(Module& m, RunPrincipal& p) { callWithView<Run>(m, &Module::beginRun, p); }
  template <class Module>
  void endRun(Module& m, RunPrincipal& p) { callWithView<Run>(m, &Module::endRun, p); }
  template <class Module>
  void beginSubRun(Module& m, SubRunPrincipal& p) { callWithView<SubRun>(m, &Module::beginSubRun, p); }
  template <class Module>
  void endSubRun(Module& m, SubRunPrincipal& p) { callWithView<SubRun>(m, &Module::endSubRun, p); }

  inline bool processEvent(EDProducer& m, EventPrincipal& p)
  {
    Event e{p, m.moduleDescription(), &m};
    m.produce(e);
    return true;
  }
  inline bool processEvent(EDFilter& m, EventPrincipal& p)
  {
    Event e{p, m.moduleDescription(), &m};
    return m.filter(e);
  }
  inline bool processEvent(EDAnalyzer& m, EventPrincipal& p)
  {
    Event const e{p, m.moduleDescription(), nullptr};
    m.analyze(e);
    return true;
  }

  // Output modules see principals: every product with its description.
  inline void beginRun(OutputModule& m, RunPrincipal& p) { m.beginRun(p); }
  inline void endRun(OutputModule& m, RunPrincipal& p) { m.writeRun(p); }
  inline void beginSubRun(OutputModule& m, SubRunPrincipal& p) { m.beginSubRun(p); }
  inline void endSubRun(OutputModule& m, SubRunPrincipal& p) { m.writeSubRun(p); }
  inline bool processEvent(OutputModule& m, EventPrincipal& p)
  {
    m.write(p);
    return true;
  }
}

#endif
