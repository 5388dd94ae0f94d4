/*
 * Identifies an event by its subrun and a number within it, as a small constexpr value type. Run
 * and subrun queries are forwarded to the nested SubRunID, so those numbers are held in one place.
 * A default-constructed id has all three numbers zero.
 */
#ifndef canvas_Persistency_Provenance_EventID_h
#define canvas_Persistency_Provenance_EventID_h

#include "canvas/Persistency/Provenance/SubRunID.h"

namespace art {
  class EventID {
  public:
    constexpr EventID() = default;
    constexpr EventID(RunNumber_t run, SubRunNumber_t subRun, EventNumber_t event)
      : subRun_{run, subRun}, event_{event}
    {}
    constexpr RunID runID() const { return subRun_.runID(); }
    constexpr SubRunID subRunID() const { return subRun_; }
    constexpr RunNumber_t run() const { return subRun_.run(); }
    constexpr SubRunNumber_t subRun() const { return subRun_.subRun(); }
    constexpr EventNumber_t event() const { return event_; }

    friend constexpr bool operator==(EventID const& a, EventID const& b)
    {
      return a.subRun_ == b.subRun_ && a.event_ == b.event_;
    }
    friend constexpr bool operator!=(EventID const& a, EventID const& b) { return !(a == b); }
    friend constexpr bool operator<(EventID const& a, EventID const& b)
    {
      /* Lexicographic order: the event number counts only within the same subrun, so (1, 2, 9)
         sorts before (1, 3, 1). */
      return a.subRun_ < b.subRun_ || (a.subRun_ == b.subRun_ && a.event_ < b.event_);
    }

  private:
    SubRunID subRun_{};
    EventNumber_t event_{};
  };
  std::ostream& operator<<(std::ostream&, EventID const&);
}

#endif
