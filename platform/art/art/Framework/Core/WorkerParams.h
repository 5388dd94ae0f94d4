#ifndef art_Framework_Core_WorkerParams_h
#define art_Framework_Core_WorkerParams_h
// What a module library needs from the framework to wrap a module in a
// worker: where to register the module's products and shared resources, the
// schedule and the process.

#include "art/Utilities/ScheduleID.h"
#include "canvas/Persistency/Provenance/BranchDescription.h"

#include <string>

namespace art {
  class SharedResourcesRegistry;

  struct WorkerParams {
    WorkerParams(ProductDescriptions& producedProducts,
                 SharedResourcesRegistry& resources,
                 ScheduleID scheduleID,
                 std::string processName)
      : producedProducts_{producedProducts}
      , resources_{resources}
      , scheduleID_{scheduleID}
      , processName_{std::move(processName)}
    {}

    ProductDescriptions& producedProducts_;
    SharedResourcesRegistry& resources_;
    ScheduleID const scheduleID_;
    std::string const processName_;
  };
}

#endif
