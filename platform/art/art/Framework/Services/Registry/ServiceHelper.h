#ifndef art_Framework_Services_Registry_ServiceHelper_h
#define art_Framework_Services_Registry_ServiceHelper_h
// What a service library's create_service_helper() returns: how to make the
// service and what it is (its type, its scope, whether it implements an
// interface).

#include "art/Framework/Services/Registry/ActivityRegistry.h"
#include "art/Framework/Services/Registry/ServiceScope.h"
#include "art/Framework/Services/Registry/ServiceWrapper.h"

#include <memory>
#include <typeinfo>

namespace fhicl {
  class ParameterSet;
}

namespace art::detail {
  // Throws art::Exception Configuration when the job asks for more than one
  // thread, which a LEGACY service cannot be used from. The service's
  // settings name it ("service_type").
  void ensure_only_one_thread(fhicl::ParameterSet const& service_pset);
  // The number of threads the job asked for (services.scheduler.num_threads),
  // set by the framework before it makes services; 1 by default.
  void setRequestedThreads(unsigned threads);

  // The scope that DECLARE_ART_SERVICE(T, scope) gives a service type.
  template <class T>
  struct ServiceScopeOf;

  class ServiceHelperBase {
  public:
    virtual ~ServiceHelperBase() = default;
    virtual std::unique_ptr<ServiceWrapperBase> make(fhicl::ParameterSet const& pset,
                                                     ActivityRegistry& registry) const = 0;
    virtual std::type_info const& get_typeid() const = 0;
    virtual ServiceScope scope() const = 0;
    virtual bool is_interface_impl() const = 0;
  };

  template <class T>
  class ServiceHelper final : public ServiceHelperBase {
  public:
    std::unique_ptr<ServiceWrapperBase> make(fhicl::ParameterSet const& pset,
                                             ActivityRegistry& registry) const override
    {
      if constexpr (ServiceScopeOf<T>::value == ServiceScope::LEGACY)
        ensure_only_one_thread(pset);
      return std::make_unique<ServiceWrapper<T>>(std::make_shared<T>(pset, registry));
    }
    std::type_info const& get_typeid() const override { return typeid(T); }
    ServiceScope scope() const override { return ServiceScopeOf<T>::value; }
    bool is_interface_impl() const override { return false; }
  };
}

#endif
