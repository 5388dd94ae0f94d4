#ifndef art_Framework_Services_Registry_ActivityRegistry_h
#define art_Framework_Services_Registry_ActivityRegistry_h
// The points of the job that services can watch. The framework invokes:
//
//   sPostBeginJob        after every module's beginJob
//   sPreBeginRun(run)    before any module's beginRun; sPostBeginRun after all
//   sPreEndRun(id, time) before any module's endRun;   sPostEndRun after all
//   sPreBeginSubRun / sPostBeginSubRun / sPreEndSubRun / sPostEndSubRun alike
//   sPreProcessEvent / sPostProcessEvent around each event's paths
//   sPreModuleTransition(md, t) / sPostModuleTransition(md, t) around every
//                        call into a module, its construction included (the
//                        current module's label is md.moduleLabel())
//   sPreEndJob           before the modules' endJob
//   sPostEndJob          after every module's endJob, only when the job ends
//                        normally; services write their files here

#include "art/Framework/Services/Registry/GlobalSignal.h"
#include "canvas/Persistency/Provenance/ModuleDescription.h"

namespace art {
  class Event;
  class Run;
  class RunID;
  class SubRun;
  class SubRunID;
  class Timestamp;

  enum class Transition { Construction, BeginJob, EndJob, BeginRun, EndRun, BeginSubRun, EndSubRun, Event };
  // "construction", "beginJob", ..., "event".
  char const* to_string(Transition t);

  class ActivityRegistry {
  public:
    ActivityRegistry() = default;
    ActivityRegistry(ActivityRegistry const&) = delete;
    ActivityRegistry& operator=(ActivityRegistry const&) = delete;

    GlobalSignal<> sPostBeginJob;
    GlobalSignal<> sPreEndJob;
    GlobalSignal<> sPostEndJob;

    GlobalSignal<Run const&> sPreBeginRun;
    GlobalSignal<Run const&> sPostBeginRun;
    GlobalSignal<RunID const&, Timestamp const&> sPreEndRun;
    GlobalSignal<Run const&> sPostEndRun;

    GlobalSignal<SubRun const&> sPreBeginSubRun;
    GlobalSignal<SubRun const&> sPostBeginSubRun;
    GlobalSignal<SubRunID const&, Timestamp const&> sPreEndSubRun;
    GlobalSignal<SubRun const&> sPostEndSubRun;

    GlobalSignal<Event const&> sPreProcessEvent;
    GlobalSignal<Event const&> sPostProcessEvent;

    GlobalSignal<ModuleDescription const&, Transition> sPreModuleTransition;
    GlobalSignal<ModuleDescription const&, Transition> sPostModuleTransition;
  };
}

#endif
