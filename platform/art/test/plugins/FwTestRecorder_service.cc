/*
 * Turns framework signals into trace lines under the name "service", so that a job's output shows
 * where they fall among the modules' own lines. The constructor does all the connecting: signals
 * around the start of a run and before its end go to member functions, the others to lambdas that
 * only trace. The state kept is the number of the run begun last, set before the modules see that
 * run, and a flag that makes the service refuse runs.
 */
#include "FwTestRecorder_service.h"

#include "Trace.h"

#include "art/Framework/Principal/Run.h"
#include "art/Framework/Principal/SubRun.h"
#include "art/Framework/Services/Registry/ServiceDefinitionMacros.h"
#include "canvas/Utilities/Exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace fwtest {
  namespace {
    // Gives subrun 0 of run 1 as "1:0", the form the test modules print, so the lines can be
    // compared directly.
    std::string subRunText(art::SubRunID const& id)
    {
      return std::to_string(id.run()) + ":" + std::to_string(id.subRun());
    }
  }

  FwTestRecorder::FwTestRecorder(fhicl::ParameterSet const& pset, art::ActivityRegistry& registry)
    : failInPreBeginRun_{pset.get<bool>("fail_in_pre_begin_run", false)}
  {
    trace("service", "construction");
    // The callbacks registered with "this" use the object, so it must outlive the last of these
    // signals. The lambdas below capture nothing and do not depend on it.
    registry.sPreBeginRun.watch(this, &FwTestRecorder::preBeginRun);
    registry.sPostBeginRun.watch(this, &FwTestRecorder::postBeginRun);
    registry.sPreEndRun.watch(this, &FwTestRecorder::preEndRun);
    registry.sPostEndRun.watch([](art::Run const& r) { trace("service", "postEndRun " + std::to_string(r.run())); });
    registry.sPreBeginSubRun.watch([](art::SubRun const& sr) { trace("service", "preBeginSubRun " + subRunText(sr.id())); });
    registry.sPostBeginSubRun.watch([](art::SubRun const& sr) { trace("service", "postBeginSubRun " + subRunText(sr.id())); });
    // This signal passes an id and a time, not the SubRun itself, which is why subRunText takes an
    // id.
    registry.sPreEndSubRun.watch([](art::SubRunID const& id, art::Timestamp const&) { trace("service", "preEndSubRun " + subRunText(id)); });
    registry.sPostEndSubRun.watch([](art::SubRun const& sr) { trace("service", "postEndSubRun " + subRunText(sr.id())); });
    registry.sPostEndJob.watch([] { trace("service", "postEndJob"); });
  }

  FwTestRecorder::~FwTestRecorder() { trace("service", "destruction"); }

  void FwTestRecorder::preBeginRun(art::Run const& run)
  {
    // Thrown before the run is stored or traced, so a refused run leaves currentRun() at its
    // previous value, -1 if there was none.
    if (failInPreBeginRun_)
      throw art::Exception{art::errors::Configuration} << "refusing run " << run.run();
    currentRun_ = static_cast<int>(run.run());
    trace("service", "preBeginRun " + std::to_string(run.run()));
  }

  void FwTestRecorder::postBeginRun(art::Run const& run)
  {
    trace("service", "postBeginRun " + std::to_string(run.run()));
  }

  void FwTestRecorder::preEndRun(art::RunID const& id, art::Timestamp const&)
  {
    trace("service", "preEndRun " + std::to_string(id.run()));
  }
}

DEFINE_ART_SERVICE(fwtest::FwTestRecorder)
