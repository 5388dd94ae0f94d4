#ifndef art_Framework_Art_Schedule_h
#define art_Framework_Art_Schedule_h
// The job's modules and paths, and what they did.
//
// For each event the trigger paths run in order; on a path the modules run
// in order and a filter that rejects the event ends that path. A module on
// several paths runs once per event. Then the end paths' analyzers and
// output modules see the event when their SelectEvents allow it. Every call
// into a module is announced to the services (sPreModuleTransition /
// sPostModuleTransition) and a failure is reported with the module's label,
// type and transition.

#include "art/Framework/Art/ScheduleConfig.h"
#include "art/Framework/Core/SharedResourcesRegistry.h"
#include "art/Framework/Core/Worker.h"
#include "canvas/Persistency/Provenance/BranchDescription.h"
#include "messagefacility/MessageLogger/MessageContext.h"

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace art {
  class ActivityRegistry;
  class EventPrincipal;
  class RunPrincipal;
  class SubRunPrincipal;
  enum class Transition;

  class Schedule {
  public:
    Schedule(ScheduleConfig const& config, std::string const& processName, ActivityRegistry& activity);
    ~Schedule();

    void beginJob();
    void endJob();
    void beginRun(RunPrincipal& rp);
    void endRun(RunPrincipal& rp);
    void beginSubRun(SubRunPrincipal& srp);
    void endSubRun(SubRunPrincipal& srp);
    void processEvent(EventPrincipal& ep);

    ProductDescriptions const& producedProducts() const { return producedProducts_; }
    // Events read, passed and rejected per trigger path; per module the
    // events it saw and the time it took.
    void printSummary(std::ostream& os) const;

  private:
    struct Module {
      std::unique_ptr<Worker> worker;
      std::string messageName;  // "type:label", in the header of its messages
      std::uint64_t visited{0};
      std::uint64_t passed{0};
      std::chrono::steady_clock::duration time{};
      std::uint64_t lastEvent{0};  // serial number of the event last run on
      bool lastResult{true};
    };
    struct Path {
      std::string name;
      std::vector<Module*> modules;
      std::uint64_t passed{0};
      std::uint64_t rejected{0};
    };

    void makeModule(ModuleConfig const& config, std::string const& processName);
    template <class F>
    void call(Module& m, Transition t, mf::MessagePosition const& position, F&& f);
    template <class P>
    void forEachModule(Transition t, P& principal, void (Worker::*transition)(P&));
    bool runOnce(Module& m, EventPrincipal& ep, mf::MessagePosition const& position);
    Module* find(std::string const& label);

    ActivityRegistry& activity_;
    ProductDescriptions producedProducts_;
    SharedResourcesRegistry resources_;
    std::vector<std::unique_ptr<Module>> modules_;
    std::vector<Path> triggerPaths_;
    std::vector<Module*> endPathModules_;
    std::uint64_t eventSerial_{0};
    std::uint64_t eventsPassed_{0};
  };
}

#endif
