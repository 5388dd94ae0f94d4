#ifndef art_Framework_Principal_EventPrincipal_h
#define art_Framework_Principal_EventPrincipal_h
// One event: its id, time, products, and (once the trigger paths have run)
// their results, which output modules and observers select on.

#include "art/Framework/Principal/Principal.h"
#include "canvas/Persistency/Common/TriggerResults.h"
#include "canvas/Persistency/Provenance/EventID.h"
#include "canvas/Persistency/Provenance/Timestamp.h"

#include <utility>

namespace art {
  class EventPrincipal : public Principal {
  public:
    explicit EventPrincipal(EventID id, Timestamp time = {}) : id_{id}, time_{time} {}
    EventID id() const { return id_; }
    Timestamp time() const { return time_; }

    TriggerResults const& triggerResults() const { return triggerResults_; }
    void setTriggerResults(TriggerResults results) { triggerResults_ = std::move(results); }

  private:
    EventID id_;
    Timestamp time_;
    TriggerResults triggerResults_;
  };
}

#endif
