#ifndef art_Framework_Services_Registry_ServiceRegistry_h
#define art_Framework_Services_Registry_ServiceRegistry_h
// The services of the job, one object per service type, reached through
// art::ServiceHandle<T>.
//
// The framework adds each configured service (its settings and its
// library's helper) and then makes them one by one in configuration order;
// a service that asks for another one not made yet gets it made first.
// Services are destroyed in the reverse order of their making.

#include "art/Framework/Services/Registry/ServiceHelper.h"
#include "art/Framework/Services/Registry/ServiceWrapper.h"
#include "fhiclcpp/ParameterSet.h"

#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace art {
  class ActivityRegistry;

  class ServiceRegistry {
  public:
    static ServiceRegistry& instance();

    // A configured service, to be made later. A second service of the same
    // type throws art::Exception Configuration.
    void add(std::string const& name,
             fhicl::ParameterSet const& pset,
             std::unique_ptr<detail::ServiceHelperBase> helper);
    // A service object made elsewhere (tests of code that uses a service).
    template <class T>
    void addMade(std::shared_ptr<T> service)
    {
      addWrapper(typeid(T), std::make_unique<detail::ServiceWrapper<T>>(std::move(service)));
    }

    // From now on services are made on request, and watch `registry`.
    void startMaking(ActivityRegistry& registry);
    // Makes the added service of that name unless it is made already.
    void make(std::string const& name);
    // Destroys every service, newest first, and forgets them.
    void clear();

    // The service of type T; throws art::Exception ServiceNotFound when the
    // job has not configured one.
    template <class T>
    T& get()
    {
      return *static_cast<T*>(find(typeid(T)));
    }
    bool isAvailable(std::type_info const& type) const;

  private:
    struct Entry {
      std::type_index type;
      std::string name;
      fhicl::ParameterSet pset;
      std::unique_ptr<detail::ServiceHelperBase> helper;
      std::unique_ptr<detail::ServiceWrapperBase> wrapper;
      bool making{false};
    };

    void* find(std::type_info const& type);
    void makeEntry(Entry& entry);
    void addWrapper(std::type_info const& type, std::unique_ptr<detail::ServiceWrapperBase> wrapper);
    Entry* entryFor(std::type_index type);

    std::vector<Entry> entries_;
    std::vector<std::type_index> madeOrder_;
    ActivityRegistry* registry_{nullptr};
  };
}

#endif
