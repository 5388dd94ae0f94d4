/*
 * Holds the small non-inline parts of the module base, the count of modules per shared resource,
 * and the printable names of module kinds.
 */
#include "art/Framework/Core/ModuleBase.h"

#include "art/Framework/Core/ModuleType.h"
#include "art/Framework/Core/SharedResourcesRegistry.h"
#include "fhiclcpp/ParameterSet.h"

namespace art {
  // The label must already be in pset, since get without a default throws when the key is missing.
  ModuleBase::ModuleBase(fhicl::ParameterSet const& pset)
    : label_{pset.get<std::string>("module_label")}
  {}

  ModuleBase::~ModuleBase() = default;

  std::set<std::string> ModuleBase::sharedResources() const
  {
    return {SharedResourcesRegistry::legacy};
  }

  void SharedResourcesRegistry::registerSharedResources(std::set<std::string> const& resources)
  {
    // A name seen for the first time starts at zero, so each call adds one user per resource.
    for (auto const& r : resources)
      ++users_[r];
  }

  std::size_t SharedResourcesRegistry::users(std::string const& resource) const
  {
    auto it = users_.find(resource);
    return it == users_.end() ? 0 : it->second;
  }

  std::string to_string(ModuleType type)
  {
    switch (type) {
    case ModuleType::non_art: return "non-art module";
    case ModuleType::producer: return "producer";
    case ModuleType::filter: return "filter";
    case ModuleType::analyzer: return "analyzer";
    case ModuleType::output_module: return "output module";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "unknown module type";
  }
}
