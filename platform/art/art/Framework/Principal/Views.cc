/*
 * Builds the event, run and subrun views, each handing its principal to the DataViewImpl base and
 * also initialising a member of its own from it, through which where() reaches the ID.
 */
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Run.h"
#include "art/Framework/Principal/SubRun.h"

#include <sstream>

namespace art {
  namespace {
    // Works for each of the three ID types because it relies only on their operator<<.
    template <class ID>
    std::string describe(ID const& id)
    {
      std::ostringstream os;
      os << id;
      return os.str();
    }
  }

  Event::Event(EventPrincipal& ep, ModuleDescription const& md, ProductRegistryHelper const* declared)
    : DataViewImpl{ep, md, declared}, ep_{ep}
  {}

  Run::Run(RunPrincipal& rp, ModuleDescription const& md, ProductRegistryHelper const* declared)
    : DataViewImpl{rp, md, declared}, rp_{rp}
  {}

  SubRun::SubRun(SubRunPrincipal& srp, ModuleDescription const& md, ProductRegistryHelper const* declared)
    : DataViewImpl{srp, md, declared}, srp_{srp}
  {}

  std::string Event::where() const { return describe(ep_.id()); }
  std::string Run::where() const { return describe(rp_.id()); }
  std::string SubRun::where() const { return describe(srp_.id()); }
}
