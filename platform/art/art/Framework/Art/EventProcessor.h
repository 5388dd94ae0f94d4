#ifndef art_Framework_Art_EventProcessor_h
#define art_Framework_Art_EventProcessor_h
// Runs one job from its configuration: sets up messages and services, makes
// the source and the schedule, reads every event, begins and ends runs and
// subruns where their numbers change, and ends the job.
//
// Per run: sPreBeginRun, every module's beginRun, sPostBeginRun; at its end
// sPreEndRun, every module's endRun, sPostEndRun (subruns alike, inside).
// Any exception stops the job as a JobFailure saying where it happened.
// Destruction destroys the modules, the source and then the services.

#include "art/Framework/Services/Registry/ActivityRegistry.h"
#include "canvas/Persistency/Provenance/EventID.h"
#include "canvas/Persistency/Provenance/Timestamp.h"
#include "fhiclcpp/ParameterSet.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

namespace art {
  class EventPrincipal;
  class InputSource;
  class RunPrincipal;
  class Schedule;
  class SubRunPrincipal;

  class EventProcessor {
  public:
    explicit EventProcessor(fhicl::ParameterSet const& job);
    EventProcessor(EventProcessor const&) = delete;
    EventProcessor& operator=(EventProcessor const&) = delete;
    ~EventProcessor();

    // Processes the whole input; then the end-of-job summary goes to `summary`.
    void runToCompletion(std::ostream& summary);
    std::uint64_t eventsRead() const { return eventsRead_; }

  private:
    class Services;

    void makeSource(fhicl::ParameterSet const& job);
    void openRun(RunID const& id);
    void closeRun();
    void openSubRun(SubRunID const& id);
    void closeSubRun();
    std::string sourceContext(char const* what) const;

    ActivityRegistry activity_;
    std::unique_ptr<Services> services_;
    std::string processName_;
    std::string sourceType_;
    long long maxEvents_{-1};
    std::unique_ptr<InputSource> source_;
    std::unique_ptr<Schedule> schedule_;
    std::unique_ptr<RunPrincipal> run_;
    std::unique_ptr<SubRunPrincipal> subRun_;
    Timestamp lastEventTime_;
    std::uint64_t eventsRead_{0};
  };
}

#endif
