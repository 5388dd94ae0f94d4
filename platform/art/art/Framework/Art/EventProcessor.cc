/*
 * Drives a job from its configuration to the end-of-job summary. The constructor sets up messages,
 * services, source and schedule in that order. runToCompletion then pulls one event at a time from
 * the source, closes and opens runs and subruns when the event's id differs from the open ones,
 * and passes the event to the schedule between two service callbacks. run_ and subRun_ hold what
 * is open now, and lastEventTime_ gives them their end times. withContext and watching turn
 * failures into a JobFailure that names the place.
 */
#include "art/Framework/Art/EventProcessor.h"

#include "art/Framework/Art/JobFailure.h"
#include "art/Framework/Art/MessageConfig.h"
#include "art/Framework/Art/OutputsOverInputs.h"
#include "art/Framework/Art/Schedule.h"
#include "art/Framework/Art/ScheduleConfig.h"
#include "art/Framework/Art/StopSignals.h"
#include "art/Framework/Core/InputSource.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Run.h"
#include "art/Framework/Principal/SubRun.h"
#include "art/Framework/Services/Registry/ServiceRegistry.h"
#include "art/Utilities/PluginLoader.h"
#include "canvas/Utilities/Exception.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

#include <ostream>

namespace art {
  namespace {
    using CreateServiceHelper = std::unique_ptr<detail::ServiceHelperBase>();
    using MakeSource = std::unique_ptr<InputSource>(fhicl::ParameterSet const&, InputSourceDescription&);

    // What the framework itself is, in the views it shows to services.
    ModuleDescription const& frameworkDescription()
    {
      static ModuleDescription const md{"", "framework", ""};
      return md;
    }

    // Progress is reported for the records 1 to 10, then every 10th up to
    // 100, every 100th up to 1000, and so on: a few lines for any job.
    bool reportsProgress(std::uint64_t record)
    {
      std::uint64_t step = 1;
      // Finds the step for the record's decade. Record 250 ends with step 100 and isn't reported,
      // while 300 is; record 100 still has step 10 and is reported.
      while (record > step * 10)
        step *= 10;
      return record % step == 0;
    }

    // "1st", "2nd", "3rd", "4th", ..., "11th", "12th", "13th", "21st", ...
    std::string ordinal(std::uint64_t n)
    {
      char const* suffix = "th";
      // 11, 12 and 13 keep "th" in every hundred: 111 gives 111 % 100 = 11 and so "111th", while
      // 121 gives 21 and goes on to "121st".
      if (n % 100 < 11 || n % 100 > 13) {
        switch (n % 10) {
          case 1: suffix = "st"; break;
          case 2: suffix = "nd"; break;
          case 3: suffix = "rd"; break;
          default: break;
        }
      }
      return std::to_string(n) + suffix;
    }

    // Invokes a signal's callbacks so that an exception from one of them is reported as coming
    // from "a service watching preBeginRun", or whichever signal is named.
    template <class F>
    void watching(char const* signal, F&& f)
    {
      withContext([&] { return std::string{"a service watching "} + signal; }, std::forward<F>(f));
    }
  }

  // The job's services in the registry, for as long as the job lives.
  class EventProcessor::Services {
  public:
    Services(fhicl::ParameterSet const& services, ActivityRegistry& activity)
    {
      auto& registry = ServiceRegistry::instance();
      // The registry is reached through instance() and isn't owned by the job, so whatever it
      // still holds is dropped before this job adds its services.
      registry.clear();
      detail::setRequestedThreads(services.get<unsigned>("scheduler.num_threads", 1));
      std::vector<std::string> names;
      for (auto const& name : services.get_names()) {
        // These two tables are settings, not plug-ins: readMessageDestinations reads the first,
        // and the second supplies num_threads above.
        if (name == "message" || name == "scheduler")
          continue;
        withContext([&] { return "service '" + name + "' in construction"; }, [&] {
          auto pset = services.get<fhicl::ParameterSet>(name);
          pset.put("service_type", name);
          PluginLibrary const library{name, PluginKind::service};
          registry.add(name, pset, library.function<CreateServiceHelper>("create_service_helper")());
        });
        names.push_back(name);
      }
      // Making starts only after the loop above has loaded every plug-in and added its helper, so
      // the registry knows all the job's services before the first one is constructed.
      registry.startMaking(activity);
      for (auto const& name : names)
        withContext([&] { return "service '" + name + "' in construction"; },
                    [&] { registry.make(name); });
    }
    ~Services() { ServiceRegistry::instance().clear(); }
  };

  EventProcessor::EventProcessor(fhicl::ParameterSet const& job)
  {
    withContext([] { return std::string{"the job's configuration"}; }, [&] {
      // Must come before setDestinations: a message file that is really an input has to be refused
      // before the logger is told to write to it.
      refuseOutputsOverInputs(job);
      processName_ = job.get<std::string>("process_name", "DUMMY");
      mf::setDestinations(readMessageDestinations(job));
    });
    services_ = std::make_unique<Services>(job.get<fhicl::ParameterSet>("services", fhicl::ParameterSet{}), activity_);
    makeSource(job);
    auto const config = withContext([] { return std::string{"the job's configuration"}; },
                                    [&] { return readScheduleConfig(job); });
    schedule_ = std::make_unique<Schedule>(config, processName_, activity_);
  }

  EventProcessor::~EventProcessor()
  {
    // Modules and source go before the services, so that their destructors can still use one.
    // Reverse declaration order in the class gives the same sequence, and it alone applies when
    // the constructor throws, so keep the two in step. After a failure in runToCompletion, a run
    // still open is dropped here without endRun or its callbacks.
    subRun_.reset();
    run_.reset();
    schedule_.reset();
    source_.reset();
    services_.reset();
  }

  std::string EventProcessor::sourceContext(char const* what) const
  {
    return "source (type '" + sourceType_ + "') in " + what;
  }

  void EventProcessor::makeSource(fhicl::ParameterSet const& job)
  {
    // A missing module_type is reported against the configuration, because sourceContext needs the
    // type to name the source. The table is returned as a copy, so the module_label added below
    // doesn't reach the job's configuration.
    auto pset = withContext([] { return std::string{"the job's configuration"}; }, [&] {
      if (!job.has_key("source.module_type")) {
        throw Exception{errors::Configuration}
          << "the job has no source: set source.module_type (e.g. EmptyEvent)\n";
      }
      return job.get<fhicl::ParameterSet>("source");
    });
    sourceType_ = pset.get<std::string>("module_type");
    withContext([&] { return sourceContext("construction"); }, [&] {
      pset.put("module_label", std::string{"source"});
      // A negative value, the default, means no limit. With 0 no event is read, but the job still
      // begins and ends.
      maxEvents_ = pset.get<long long>("maxEvents", -1);
      PluginLibrary const library{sourceType_, PluginKind::source};
      InputSourceDescription desc{ModuleDescription{"source", sourceType_, processName_}};
      source_ = library.function<MakeSource>("make_source")(pset, desc);
    });
  }

  void EventProcessor::openRun(RunID const& id)
  {
    run_ = withContext([&] { return sourceContext("readRun"); }, [&] { return source_->readRun(id); });
    Run const run{*run_, frameworkDescription(), nullptr};
    watching("preBeginRun", [&] { activity_.sPreBeginRun.invoke(run); });
    schedule_->beginRun(*run_);
    watching("postBeginRun", [&] { activity_.sPostBeginRun.invoke(run); });
  }

  void EventProcessor::closeRun()
  {
    // Nothing is open before the first event, and the end of the job calls this unconditionally,
    // so a job without events arrives here with no run.
    if (!run_)
      return;
    // This is the time of the run's own last event: when an event of a new run causes the close,
    // runToCompletion hasn't yet stored that event's time.
    run_->setEndTime(lastEventTime_);
    watching("preEndRun", [&] { activity_.sPreEndRun.invoke(run_->id(), run_->endTime()); });
    schedule_->endRun(*run_);
    Run const run{*run_, frameworkDescription(), nullptr};
    watching("postEndRun", [&] { activity_.sPostEndRun.invoke(run); });
    run_.reset();
  }

  void EventProcessor::openSubRun(SubRunID const& id)
  {
    subRun_ = withContext([&] { return sourceContext("readSubRun"); }, [&] { return source_->readSubRun(id); });
    SubRun const subRun{*subRun_, frameworkDescription(), nullptr};
    watching("preBeginSubRun", [&] { activity_.sPreBeginSubRun.invoke(subRun); });
    schedule_->beginSubRun(*subRun_);
    watching("postBeginSubRun", [&] { activity_.sPostBeginSubRun.invoke(subRun); });
  }

  void EventProcessor::closeSubRun()
  {
    if (!subRun_)
      return;
    subRun_->setEndTime(lastEventTime_);
    watching("preEndSubRun", [&] { activity_.sPreEndSubRun.invoke(subRun_->id(), subRun_->endTime()); });
    schedule_->endSubRun(*subRun_);
    SubRun const subRun{*subRun_, frameworkDescription(), nullptr};
    watching("postEndSubRun", [&] { activity_.sPostEndSubRun.invoke(subRun); });
    // Leaves the pointer null, so a further closeSubRun does nothing.
    subRun_.reset();
  }

  void EventProcessor::runToCompletion(std::ostream& summary)
  {
    withContext([&] { return sourceContext("beginJob"); }, [&] { source_->beginJob(); });
    schedule_->beginJob();
    watching("postBeginJob", [&] { activity_.sPostBeginJob.invoke(); });

    // A stop signal ends the job between events, as if the input had ended.
    while (stopSignal() == 0 && (maxEvents_ < 0 || eventsRead_ < static_cast<std::uint64_t>(maxEvents_))) {
      // A null result means the input has ended; it isn't an error.
      auto ep = withContext([&] { return sourceContext("readNext"); }, [&] { return source_->readNext(); });
      if (!ep)
        break;
      ++eventsRead_;
      auto const id = ep->id();
      // Only the open run is compared, so events from runs 1, 2, 1 open run 1 twice. The subrun
      // closes first because it lies inside the run, and a new run opens its own subrun even when
      // the subrun number is unchanged.
      if (!run_ || run_->id() != id.runID()) {
        closeSubRun();
        closeRun();
        openRun(id.runID());
        openSubRun(id.subRunID());
      }
      else if (subRun_->id() != id.subRunID()) {
        // The test above can dereference subRun_ because a run is opened together with its first
        // subrun.
        closeSubRun();
        openSubRun(id.subRunID());
      }
      if (reportsProgress(eventsRead_))
        mf::LogInfo("ArtReport") << "Begin processing the " << ordinal(eventsRead_) << " record. " << id;
      // Has to follow the closes above, which still need the previous event's time.
      lastEventTime_ = ep->time();
      Event const event{*ep, frameworkDescription(), nullptr};
      watching("preProcessEvent", [&] { activity_.sPreProcessEvent.invoke(event); });
      schedule_->processEvent(*ep);
      watching("postProcessEvent", [&] { activity_.sPostProcessEvent.invoke(event); });
    }
    // End of input, the event limit and a stop signal all lead here, so the last subrun and run
    // are ended in each case. An exception skips this.
    closeSubRun();
    closeRun();

    watching("preEndJob", [&] { activity_.sPreEndJob.invoke(); });
    // The modules end before the source, the reverse of the start of the job.
    schedule_->endJob();
    withContext([&] { return sourceContext("endJob"); }, [&] { source_->endJob(); });
    watching("postEndJob", [&] { activity_.sPostEndJob.invoke(); });
    schedule_->printSummary(summary);
  }
}
