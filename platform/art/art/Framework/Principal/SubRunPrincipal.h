/*
 * Gives a subrun's principal its ID and begin time at construction, while the end time is filled
 * in later.
 */
#ifndef art_Framework_Principal_SubRunPrincipal_h
#define art_Framework_Principal_SubRunPrincipal_h

#include "art/Framework/Principal/Principal.h"
#include "canvas/Persistency/Provenance/SubRunID.h"
#include "canvas/Persistency/Provenance/Timestamp.h"

namespace art {
  class SubRunPrincipal : public Principal {
  public:
    explicit SubRunPrincipal(SubRunID id, Timestamp beginTime = {}) : id_{id}, beginTime_{beginTime} {}
    SubRunID id() const { return id_; }
    Timestamp beginTime() const { return beginTime_; }
    Timestamp endTime() const { return endTime_; }
    /* Until this is called, endTime() returns a default-constructed Timestamp; a later call
       replaces the earlier value. */
    void setEndTime(Timestamp t) { endTime_ = t; }

  private:
    SubRunID id_;
    Timestamp beginTime_;
    Timestamp endTime_;
  };
}

#endif
