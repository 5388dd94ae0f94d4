/*
 * Adds a run's id and its begin and end times to the products kept by the base class.
 */
#ifndef art_Framework_Principal_RunPrincipal_h
#define art_Framework_Principal_RunPrincipal_h

#include "art/Framework/Principal/Principal.h"
#include "canvas/Persistency/Provenance/RunID.h"
#include "canvas/Persistency/Provenance/Timestamp.h"

namespace art {
  class RunPrincipal : public Principal {
  public:
    explicit RunPrincipal(RunID id, Timestamp beginTime = {}) : id_{id}, beginTime_{beginTime} {}
    RunID id() const { return id_; }
    Timestamp beginTime() const { return beginTime_; }
    Timestamp endTime() const { return endTime_; }
    /* The constructor does not take an end time; until this is called endTime() returns a default
       Timestamp. */
    void setEndTime(Timestamp t) { endTime_ = t; }

  private:
    RunID id_;
    Timestamp beginTime_;
    Timestamp endTime_;
  };
}

#endif
