/*
 * Adds the subrun's id and times to the shared product access, reading them from the principal at
 * each call.
 */
#ifndef art_Framework_Principal_SubRun_h
#define art_Framework_Principal_SubRun_h
// A module's (or a service's) view of one subrun.

#include "art/Framework/Principal/DataViewImpl.h"
#include "art/Framework/Principal/SubRunPrincipal.h"

namespace art {
  class SubRun : public DataViewImpl {
  public:
    SubRun(SubRunPrincipal& srp, ModuleDescription const& md, ProductRegistryHelper const* declared);

    SubRunID id() const { return srp_.id(); }
    // Taken from the subrun's own id, so no run principal is needed.
    RunNumber_t run() const { return srp_.id().run(); }
    SubRunNumber_t subRun() const { return srp_.id().subRun(); }
    Timestamp beginTime() const { return srp_.beginTime(); }
    Timestamp endTime() const { return srp_.endTime(); }

  private:
    std::string where() const override;
    // The base class sees the principal only as a Principal, without these accessors.
    SubRunPrincipal& srp_;
  };
}

#endif
