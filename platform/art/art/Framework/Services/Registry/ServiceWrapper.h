#ifndef art_Framework_Services_Registry_ServiceWrapper_h
#define art_Framework_Services_Registry_ServiceWrapper_h
// Holds one service object for the registry: shares ownership of it, hands
// it out on request and lets go of it when destroyed.

#include "canvas/Persistency/Provenance/BranchDescription.h"

#include <memory>
#include <utility>

namespace art::detail {
  class ServiceWrapperBase {
  public:
    virtual ~ServiceWrapperBase() = default;
    // The service object; its type is the helper's get_typeid().
    virtual void* getService() = 0;
    // Services make no products.
    void registerProducts(ProductDescriptions&) {}
  };

  template <class T>
  class ServiceWrapper final : public ServiceWrapperBase {
  public:
    explicit ServiceWrapper(std::shared_ptr<T> service) : service_{std::move(service)} {}
    T& get() { return *service_; }
    void* getService() override { return service_.get(); }

  private:
    std::shared_ptr<T> service_;
  };
}

#endif
