#ifndef art_Framework_Core_Worker_h
#define art_Framework_Core_Worker_h
// The framework's handle on one module: calls its transitions without
// knowing which kind of module it is. Module libraries make workers in
// make_worker_from_module (WorkerT.h); the schedule owns them.

#include "art/Framework/Core/ModuleType.h"
#include "canvas/Persistency/Common/TriggerResults.h"
#include "canvas/Persistency/Provenance/ModuleDescription.h"

namespace art {
  class EventPrincipal;
  class ModuleBase;
  class RunPrincipal;
  class SubRunPrincipal;
  struct WorkerParams;

  class Worker {
  public:
    Worker(ModuleDescription const& md, WorkerParams const& wp);
    Worker(Worker const&) = delete;
    Worker& operator=(Worker const&) = delete;
    virtual ~Worker() = default;

    ModuleDescription const& description() const { return md_; }

    virtual ModuleType moduleType() const = 0;
    virtual ModuleBase& module() = 0;
    virtual void beginJob() = 0;
    virtual void endJob() = 0;
    virtual void beginRun(RunPrincipal&) = 0;
    virtual void endRun(RunPrincipal&) = 0;
    virtual void beginSubRun(SubRunPrincipal&) = 0;
    virtual void endSubRun(SubRunPrincipal&) = 0;
    // The module's event call; false when a filter rejects the event.
    virtual bool doEvent(EventPrincipal&) = 0;
    // Whether an observer's SelectEvents let it see an event with these
    // trigger results; always true for producers and filters.
    virtual bool wantsEvent(TriggerResults const&) const = 0;

  private:
    ModuleDescription md_;
  };
}

#endif
