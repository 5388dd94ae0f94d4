#ifndef art_Framework_Principal_Event_h
#define art_Framework_Principal_Event_h
// A module's view of one event: its id and time, the products in it
// (getByLabel, getValidHandle, getHandle) and, for producers and filters,
// put() of the products the module declared.

#include "art/Framework/Principal/DataViewImpl.h"
#include "art/Framework/Principal/EventPrincipal.h"

namespace art {
  class Event : public DataViewImpl {
  public:
    Event(EventPrincipal& ep, ModuleDescription const& md, ProductRegistryHelper const* declared);

    EventID id() const { return ep_.id(); }
    EventNumber_t event() const { return ep_.id().event(); }
    SubRunNumber_t subRun() const { return ep_.id().subRun(); }
    RunNumber_t run() const { return ep_.id().run(); }
    Timestamp time() const { return ep_.time(); }

  private:
    std::string where() const override;
    EventPrincipal& ep_;
  };
}

#endif
