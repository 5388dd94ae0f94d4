// A source of events without products, numbered from the configured first
// run, subrun and event. After numberEventsInSubRun events the subrun
// number goes up (event numbers go on: they stay unique within a run);
// after numberEventsInRun events the run number goes up and subrun and
// event numbers start again.
// Zero means "never". maxEvents (-1: no limit) is enforced by the framework.

#include "art/Framework/Core/InputSource.h"
#include "canvas/Utilities/Exception.h"
#include "fhiclcpp/ParameterSet.h"

#include <chrono>

namespace art {
  class EmptyEvent final : public InputSource {
  public:
    EmptyEvent(fhicl::ParameterSet const& pset, InputSourceDescription&)
      : firstSubRun_{pset.get<SubRunNumber_t>("firstSubRun", 0)}
      , firstEvent_{pset.get<EventNumber_t>("firstEvent", 1)}
      , eventsInRun_{pset.get<unsigned>("numberEventsInRun", 0)}
      , eventsInSubRun_{pset.get<unsigned>("numberEventsInSubRun", 0)}
      , run_{pset.get<RunNumber_t>("firstRun", 1)}
      , subRun_{firstSubRun_}
      , event_{firstEvent_}
    {
      pset.get<long long>("maxEvents", -1);  // checked here; the framework applies it
    }

    std::unique_ptr<EventPrincipal> readNext() override
    {
      if (eventsInRun_ != 0 && inRun_ == eventsInRun_) {
        ++run_;
        subRun_ = firstSubRun_;
        event_ = firstEvent_;
        inRun_ = inSubRun_ = 0;
      }
      else if (eventsInSubRun_ != 0 && inSubRun_ == eventsInSubRun_) {
        ++subRun_;
        inSubRun_ = 0;
      }
      ++inRun_;
      ++inSubRun_;
      auto const now = std::chrono::system_clock::now().time_since_epoch();
      Timestamp const time{static_cast<Timestamp::value_type>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(now).count())};
      return std::make_unique<EventPrincipal>(EventID{run_, subRun_, event_++}, time);
    }

  private:
    SubRunNumber_t const firstSubRun_;
    EventNumber_t const firstEvent_;
    unsigned const eventsInRun_;
    unsigned const eventsInSubRun_;
    RunNumber_t run_;
    SubRunNumber_t subRun_;
    EventNumber_t event_;
    unsigned inRun_{0};
    unsigned inSubRun_{0};
  };
}

DEFINE_ART_INPUT_SOURCE(art::EmptyEvent)
