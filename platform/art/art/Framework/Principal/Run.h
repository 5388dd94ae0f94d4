/*
 * Adds the run's id and times to the shared product access, reading them from the principal at
 * each call.
 */
#ifndef art_Framework_Principal_Run_h
#define art_Framework_Principal_Run_h
// A module's (or a service's) view of one run.

#include "art/Framework/Principal/DataViewImpl.h"
#include "art/Framework/Principal/RunPrincipal.h"

namespace art {
  class Run : public DataViewImpl {
  public:
    Run(RunPrincipal& rp, ModuleDescription const& md, ProductRegistryHelper const* declared);

    RunID id() const { return rp_.id(); }
    RunNumber_t run() const { return rp_.id().run(); }
    Timestamp beginTime() const { return rp_.beginTime(); }
    Timestamp endTime() const { return rp_.endTime(); }

  private:
    std::string where() const override;
    // Kept with its full type because the base class holds only a Principal, without id or times.
    RunPrincipal& rp_;
  };
}

#endif
