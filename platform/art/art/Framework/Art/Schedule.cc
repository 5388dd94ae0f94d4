/*
 * Builds the job's modules and paths from a configuration, then drives each module through job,
 * run, subrun and event transitions and tallies the outcome. The constructor makes the modules
 * first, and the paths refer to them by plain pointer. Transitions other than the event one go to
 * all modules in the order they were made, while an event follows the trigger paths and then the
 * end-path list. Either way the call passes through call(), which sets the message context,
 * notifies the services and names the module on failure. A per-event serial number keeps a module
 * shared by paths from running twice.
 */
#include "art/Framework/Art/Schedule.h"

#include "art/Framework/Art/JobFailure.h"
#include "art/Framework/Core/ModuleBase.h"
#include "art/Framework/Core/Observer.h"
#include "art/Framework/Core/ProcessingFrame.h"
#include "art/Framework/Core/WorkerParams.h"
#include "art/Framework/Principal/EventPrincipal.h"
#include "art/Framework/Principal/RunPrincipal.h"
#include "art/Framework/Principal/SubRunPrincipal.h"
#include "art/Framework/Services/Registry/ActivityRegistry.h"
#include "art/Utilities/PluginLoader.h"
#include "canvas/Utilities/Exception.h"
#include "fhiclcpp/types/ConfigurationTable.h"
#include "messagefacility/MessageLogger/MessageContext.h"

#include <algorithm>
#include <iomanip>
#include <ostream>

namespace art {
  namespace {
    using MakeModule = ModuleBase*(fhicl::ParameterSet const&, ProcessingFrame const&);
    using MakeWorker = Worker*(std::shared_ptr<ModuleBase>, ModuleDescription const&, WorkerParams const&);
    using GetModuleType = ModuleType();

    // Starts the failure context of a module call, so the text reads, for example, "module 'hits'
    // (type 'HitMaker') in construction".
    std::string describe(ModuleDescription const& md)
    {
      return "module '" + md.moduleLabel() + "' (type '" + md.moduleName() + "')";
    }

    // How a module is named in the header of its messages: "type:label".
    std::string messageName(ModuleDescription const& md) { return md.moduleName() + ":" + md.moduleLabel(); }

    // Where a transition is, for the header of the messages issued in it.
    mf::MessagePosition positionOf(RunID const& id) { return {mf::MessagePosition::Depth::Run, id.run()}; }
    mf::MessagePosition positionOf(SubRunID const& id)
    {
      return {mf::MessagePosition::Depth::SubRun, id.run(), id.subRun()};
    }
    mf::MessagePosition positionOf(EventID const& id)
    {
      return {mf::MessagePosition::Depth::Event, id.run(), id.subRun(), id.event()};
    }

    // Every trigger path named in an observer's SelectEvents must exist.
    void checkSelectEvents(ModuleBase& module, std::vector<std::string> const& triggerPaths)
    {
      // A cross-cast: Observer is a separate base beside ModuleBase, so modules without it, such
      // as producers and filters, give null and have nothing to check.
      auto const* observer = dynamic_cast<Observer const*>(&module);
      if (observer == nullptr)
        return;
      for (auto const& name : observer->selectEvents()) {
        if (std::find(triggerPaths.begin(), triggerPaths.end(), name) == triggerPaths.end()) {
          Exception e{errors::Configuration};
          e << "SelectEvents names '" << name << "', which is not a trigger path of this job (";
          // Comparing addresses rather than text finds the first element, so a comma goes before
          // every other name: paths a and b print as "(a, b)".
          for (auto const& p : triggerPaths)
            e << (&p == &triggerPaths.front() ? "" : ", ") << p;
          throw e << (triggerPaths.empty() ? "it has none)\n" : ")\n");
        }
      }
    }
  }

  // The order matters: find() can resolve a label only after its module is made, and SelectEvents
  // can be checked only once all trigger path names are collected.
  Schedule::Schedule(ScheduleConfig const& config, std::string const& processName, ActivityRegistry& activity)
    : activity_{activity}
  {
    for (auto const& m : config.modules)
      makeModule(m, processName);

    std::vector<std::string> triggerPathNames;
    for (auto const& p : config.triggerPaths) {
      Path path{p.name, {}};
      for (auto const& label : p.labels)
        path.modules.push_back(find(label));
      triggerPaths_.push_back(std::move(path));
      triggerPathNames.push_back(p.name);
    }
    // End paths are flattened into one list in order of first appearance, without their names or
    // boundaries. With e1 = [a, b] and e2 = [b, c] the list is a, b, c.
    for (auto const& p : config.endPaths)
      for (auto const& label : p.labels)
        if (auto* m = find(label); std::find(endPathModules_.begin(), endPathModules_.end(), m) == endPathModules_.end())
          endPathModules_.push_back(m);

    for (auto* m : endPathModules_) {
      auto const& md = m->worker->description();
      withContext([&] { return describe(md) + " in construction"; },
                  [&] { checkSelectEvents(m->worker->module(), triggerPathNames); });
    }
  }

  Schedule::~Schedule() = default;

  void Schedule::makeModule(ModuleConfig const& config, std::string const& processName)
  {
    ModuleDescription const md{config.label, config.type, processName};
    std::string const name = messageName(md);
    // Stays in force until the method returns, so messages from the service callbacks before and
    // after construction carry this header too.
    mf::ScopedContext const context{{name, to_string(Transition::Construction), {}}};
    activity_.sPreModuleTransition.invoke(md, Transition::Construction);
    withContext([&] { return describe(md) + " in construction"; }, [&] {
      PluginLibrary const library{config.type, PluginKind::module};
      // The library is asked for its kind before make_module is called, so a module configured in
      // the wrong section is rejected without being constructed.
      auto const kind = library.function<GetModuleType>("moduleType")();
      if (kind != config.kind) {
        throw Exception{errors::Configuration}
          << "the module type '" << config.type << "' is "
          << (kind == ModuleType::analyzer || kind == ModuleType::output_module ? "an " : "a ") << to_string(kind) << ", but it is configured under " << config.section
          << ", which holds " << to_string(config.kind) << "s\n";
      }
      ProcessingFrame const frame{ScheduleID::first()};
      // The shared_ptr takes ownership of the raw pointer at once; the worker is then built from
      // that shared_ptr.
      std::shared_ptr<ModuleBase> module{library.function<MakeModule>("make_module")(config.pset, frame)};
      WorkerParams const wp{producedProducts_, resources_, ScheduleID::first(), processName};
      auto made = std::make_unique<Module>();
      made->messageName = name;
      made->worker.reset(library.function<MakeWorker>("make_worker_from_module")(module, md, wp));
      modules_.push_back(std::move(made));
    });
    // Reached only if construction succeeded, so a pre notification without its post marks a
    // module that failed.
    activity_.sPostModuleTransition.invoke(md, Transition::Construction);
  }

  // Linear search in construction order. It throws instead of returning null, so callers store and
  // dereference the result unchecked.
  Schedule::Module* Schedule::find(std::string const& label)
  {
    for (auto& m : modules_)
      if (m->worker->description().moduleLabel() == label)
        return m.get();
    throw Exception{errors::LogicError} << "no module labelled '" << label << "' was made\n";
  }

  template <class F>
  void Schedule::call(Module& m, Transition t, mf::MessagePosition const& position, F&& f)
  {
    auto const& md = m.worker->description();
    mf::ScopedContext const context{{m.messageName, to_string(t), position}};
    activity_.sPreModuleTransition.invoke(md, t);
    withContext([&] { return describe(md) + " in " + to_string(t); }, std::forward<F>(f));
    activity_.sPostModuleTransition.invoke(md, t);
  }

  // The principal's type picks the positionOf overload, and the member pointer picks the worker
  // method. All modules are called, whatever path they are on.
  template <class P>
  void Schedule::forEachModule(Transition t, P& principal, void (Worker::*transition)(P&))
  {
    auto const where = positionOf(principal.id());
    for (auto& m : modules_)
      call(*m, t, where, [&] { ((*m->worker).*transition)(principal); });
  }

  void Schedule::beginJob()
  {
    for (auto& m : modules_)
      call(*m, Transition::BeginJob, {}, [&] { m->worker->beginJob(); });
  }

  void Schedule::endJob()
  {
    for (auto& m : modules_)
      call(*m, Transition::EndJob, {}, [&] { m->worker->endJob(); });
  }

  void Schedule::beginRun(RunPrincipal& rp) { forEachModule(Transition::BeginRun, rp, &Worker::beginRun); }
  void Schedule::endRun(RunPrincipal& rp) { forEachModule(Transition::EndRun, rp, &Worker::endRun); }
  void Schedule::beginSubRun(SubRunPrincipal& srp)
  {
    forEachModule(Transition::BeginSubRun, srp, &Worker::beginSubRun);
  }
  void Schedule::endSubRun(SubRunPrincipal& srp)
  {
    forEachModule(Transition::EndSubRun, srp, &Worker::endSubRun);
  }

  bool Schedule::runOnce(Module& m, EventPrincipal& ep, mf::MessagePosition const& position)
  {
    // lastEvent starts at 0 and the first event has serial 1, so a fresh module never matches. On
    // a match the stored result is returned and no counter or timer changes.
    if (m.lastEvent == eventSerial_)
      return m.lastResult;
    auto const start = std::chrono::steady_clock::now();
    // The time taken covers the whole of call(), including the service callbacks. If the module
    // throws, the lines below are skipped and the event is not counted as visited.
    call(m, Transition::Event, position, [&] { m.lastResult = m.worker->doEvent(ep); });
    m.time += std::chrono::steady_clock::now() - start;
    m.lastEvent = eventSerial_;
    ++m.visited;
    if (m.lastResult)
      ++m.passed;
    return m.lastResult;
  }

  void Schedule::processEvent(EventPrincipal& ep)
  {
    // Must come before any runOnce(): the new serial is what makes every module's stored result
    // stale.
    ++eventSerial_;
    auto const where = positionOf(ep.id());
    std::vector<TriggerResults::Path> results;
    results.reserve(triggerPaths_.size());
    // With no trigger paths nothing can reject an event, so it counts as passed.
    bool anyAccepted = triggerPaths_.empty();
    for (auto& path : triggerPaths_) {
      bool accepted = true;
      // Stops at the first rejection. Modules further along may still run for this event through
      // another path.
      for (auto* m : path.modules)
        if (!runOnce(*m, ep, where)) {
          accepted = false;
          break;
        }
      // The conditional yields the counter itself, so exactly one of the two grows per event and
      // their sum is the number of events the path saw.
      ++(accepted ? path.passed : path.rejected);
      anyAccepted = anyAccepted || accepted;
      results.push_back(TriggerResults::Path{path.name, accepted});
    }
    if (anyAccepted)
      ++eventsPassed_;
    // Must precede the end-path loop, whose wantsEvent() calls read these results back from the
    // principal.
    ep.setTriggerResults(TriggerResults{std::move(results)});
    // The result of runOnce() is ignored here, so no module can stop the ones after it. One that
    // declines the event is not counted as visited.
    for (auto* m : endPathModules_)
      if (m->worker->wantsEvent(ep.triggerResults()))
        runOnce(*m, ep, where);
  }

  void Schedule::printSummary(std::ostream& os) const
  {
    auto const seconds = [](std::chrono::steady_clock::duration d) {
      return std::chrono::duration<double>(d).count();
    };
    os << "TrigReport ---------- Event summary ----------\n"
       << "TrigReport Events total = " << eventSerial_ << " passed = " << eventsPassed_
       << " failed = " << (eventSerial_ - eventsPassed_) << "\n"
       << "TrigReport ---------- Trigger path summary ----------\n"
       << "TrigReport " << std::left << std::setw(24) << "Path" << std::right << std::setw(12) << "Events"
       << std::setw(12) << "Passed" << std::setw(12) << "Rejected" << '\n';
    for (auto const& p : triggerPaths_) {
      os << "TrigReport " << std::left << std::setw(24) << p.name << std::right << std::setw(12)
         << (p.passed + p.rejected) << std::setw(12) << p.passed << std::setw(12) << p.rejected << '\n';
    }
    os << "TimeReport ---------- Module summary ----------\n"
       << "TimeReport " << std::left << std::setw(20) << "Module" << std::setw(24) << "Type"
       << std::right << std::setw(10) << "Visited" << std::setw(10) << "Passed" << std::setw(10)
       << "Rejected" << std::setw(14) << "Time (s)" << '\n';
    // Rejected is derived: 10 visited and 7 passed print 3.
    for (auto const& m : modules_) {
      auto const& md = m->worker->description();
      os << "TimeReport " << std::left << std::setw(20) << md.moduleLabel() << std::setw(24)
         << md.moduleName() << std::right << std::setw(10) << m->visited << std::setw(10)
         << m->passed << std::setw(10) << (m->visited - m->passed) << std::setw(14)
         << std::fixed << std::setprecision(6) << seconds(m->time) << '\n';
    }
    // std::fixed persists on the caller's stream, so the float format is put back to the default.
    os << std::defaultfloat;
  }
}
