/*
 * Turns the virtual calls of Worker into calls on one kind of module. Job transitions go straight
 * to the module; run, subrun and event transitions go through the detail functions, whose
 * overloads are chosen at compile time from T.
 */
#ifndef art_Framework_Core_WorkerT_h
#define art_Framework_Core_WorkerT_h
// The worker of a module base (EDProducer, EDFilter, EDAnalyzer or
// OutputModule); shares ownership of the module.

#include "art/Framework/Core/ModuleBase.h"
#include "art/Framework/Core/Observer.h"
#include "art/Framework/Core/Worker.h"
#include "art/Framework/Core/detail/ModuleCalls.h"

#include <memory>
#include <type_traits>
#include <utility>

namespace art {
  template <class T>
  class WorkerT final : public Worker {
  public:
    WorkerT(std::shared_ptr<T> module, ModuleDescription const& md, WorkerParams const& wp)
      : Worker{md, wp}, module_{std::move(module)}
    {
      // The detail functions build their views with the module's own description, so it has to be
      // set before the first transition.
      module_->setModuleDescription(md);
    }

    ModuleType moduleType() const override { return T::moduleType; }
    ModuleBase& module() override { return *module_; }
    void beginJob() override { module_->beginJob(); }
    void endJob() override { module_->endJob(); }
    void beginRun(RunPrincipal& p) override { detail::beginRun(*module_, p); }
    // For an OutputModule the non-template overload wins and calls writeRun().
    void endRun(RunPrincipal& p) override { detail::endRun(*module_, p); }
    void beginSubRun(SubRunPrincipal& p) override { detail::beginSubRun(*module_, p); }
    void endSubRun(SubRunPrincipal& p) override { detail::endSubRun(*module_, p); }
    bool doEvent(EventPrincipal& p) override { return detail::processEvent(*module_, p); }
    bool wantsEvent(TriggerResults const& results) const override
    {
      // Must be if constexpr: a T without the Observer base need not have wantEvent, so the call
      // may not be compiled for it.
      if constexpr (std::is_base_of_v<Observer, T>)
        return module_->wantEvent(results);
      else
        return true;
    }

  private:
    std::shared_ptr<T> module_;
  };
}

#endif
