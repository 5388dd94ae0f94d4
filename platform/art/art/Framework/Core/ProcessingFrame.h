#ifndef art_Framework_Core_ProcessingFrame_h
#define art_Framework_Core_ProcessingFrame_h
// The context of one call into the framework's modules: which schedule.

#include "art/Utilities/ScheduleID.h"

namespace art {
  class ProcessingFrame {
  public:
    explicit ProcessingFrame(ScheduleID sid) : sid_{sid} {}
    ScheduleID scheduleID() const { return sid_; }

  private:
    ScheduleID sid_;
  };
}

#endif
