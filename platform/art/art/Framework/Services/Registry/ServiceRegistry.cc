/*
 * Keeps one entry per service type and turns it into a live object when it is first needed. add()
 * stores only settings and a helper; make() or a lookup through find() then runs makeEntry(),
 * which calls the helper and so needs startMaking() to have come first. A service constructor may
 * itself look up other services, so makeEntry() can nest.
 */
#include "art/Framework/Services/Registry/ServiceRegistry.h"

#include "canvas/Utilities/Exception.h"
#include "canvas/Utilities/demangle.h"

#include <algorithm>

namespace art {
  ServiceRegistry& ServiceRegistry::instance()
  {
    static ServiceRegistry registry;
    return registry;
  }

  // The pointer refers into entries_ and is valid only until an entry is added or the list is
  // cleared.
  ServiceRegistry::Entry* ServiceRegistry::entryFor(std::type_index type)
  {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](Entry const& e) { return e.type == type; });
    return it == entries_.end() ? nullptr : &*it;
  }

  void ServiceRegistry::add(std::string const& name,
                            fhicl::ParameterSet const& pset,
                            std::unique_ptr<detail::ServiceHelperBase> helper)
  {
    auto const& type = helper->get_typeid();
    if (auto const* existing = entryFor(type)) {
      throw Exception{errors::Configuration}
        << "services '" << existing->name << "' and '" << name
        << "' are both of type '" << demangle(type) << "'; a job has one service of a type\n";
    }
    entries_.push_back(Entry{std::type_index{type}, name, pset, std::move(helper), nullptr});
  }

  void ServiceRegistry::addWrapper(std::type_info const& type,
                                   std::unique_ptr<detail::ServiceWrapperBase> wrapper)
  {
    if (entryFor(type) != nullptr) {
      throw Exception{errors::LogicError}
        << "a service of type '" << demangle(type) << "' is already present\n";
    }
    // The wrapper is set from the start, so make() and find() hand nothing to makeEntry() and no
    // helper is needed.
    entries_.push_back(Entry{std::type_index{type}, demangle(type), {}, nullptr, std::move(wrapper)});
    madeOrder_.push_back(std::type_index{type});
  }

  void ServiceRegistry::startMaking(ActivityRegistry& registry) { registry_ = &registry; }

  void ServiceRegistry::make(std::string const& name)
  {
    for (auto& entry : entries_)
      if (entry.name == name && !entry.wrapper)
        makeEntry(entry);
  }

  void ServiceRegistry::makeEntry(Entry& entry)
  {
    // If A's constructor asks for B and B's asks for A, find() sees A still without a wrapper and
    // comes back here with making set; without this test the two would recurse endlessly.
    if (entry.making) {
      throw Exception{errors::Configuration}
        << "service '" << entry.name << "' needs itself while it is being made\n";
    }
    if (registry_ == nullptr) {
      throw Exception{errors::LogicError}
        << "service '" << entry.name << "' was asked for before the job made its services\n";
    }
    entry.making = true;
    try {
      auto wrapper = entry.helper->make(entry.pset, *registry_);
      entry.making = false;
      entry.wrapper = std::move(wrapper);
    }
    catch (...) {
      // Reset so that a later request tries again instead of reporting a cycle.
      entry.making = false;
      throw;
    }
    // Recorded after construction: when A's constructor asks for B, the order is B, A, and clear()
    // lets go of A first.
    madeOrder_.push_back(entry.type);
  }

  void* ServiceRegistry::find(std::type_info const& type)
  {
    auto* entry = entryFor(type);
    if (entry == nullptr) {
      throw Exception{errors::ServiceNotFound}
        << "the job has no service of type '" << demangle(type)
        << "'; configure it in the 'services' table\n";
    }
    if (!entry->wrapper)
      makeEntry(*entry);
    return entry->wrapper->getService();
  }

  bool ServiceRegistry::isAvailable(std::type_info const& type) const
  {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](Entry const& e) { return e.type == std::type_index{type}; });
  }

  void ServiceRegistry::clear()
  {
    // The entries stay in place during this loop, so a service's destructor can still look up one
    // made before it.
    for (auto it = madeOrder_.rbegin(); it != madeOrder_.rend(); ++it)
      entryFor(*it)->wrapper.reset();
    entries_.clear();
    madeOrder_.clear();
    registry_ = nullptr;
  }
}
