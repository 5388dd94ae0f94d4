#ifndef art_Framework_Services_Registry_ServiceHandle_h
#define art_Framework_Services_Registry_ServiceHandle_h
// art::ServiceHandle<T>{}->member(): the job's service of type T. Making the
// handle throws art::Exception ServiceNotFound when the job has no such
// service.

#include "art/Framework/Services/Registry/ServiceRegistry.h"

namespace art {
  template <class T>
  class ServiceHandle {
  public:
    ServiceHandle() : service_{&ServiceRegistry::instance().get<T>()} {}
    T* operator->() const { return service_; }
    T& operator*() const { return *service_; }
    T* get() const { return service_; }

  private:
    T* service_;
  };
}

#endif
