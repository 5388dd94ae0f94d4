#ifndef art_Framework_Core_SharedResourcesRegistry_h
#define art_Framework_Core_SharedResourcesRegistry_h
// Counts, per named resource, the modules that use it. Every legacy module
// uses the one resource "__legacy__", which is what makes the framework call
// legacy modules one at a time.

#include <cstddef>
#include <map>
#include <set>
#include <string>

namespace art {
  class SharedResourcesRegistry {
  public:
    static constexpr char const* legacy = "__legacy__";

    void registerSharedResources(std::set<std::string> const& resources);
    std::size_t users(std::string const& resource) const;

  private:
    std::map<std::string, std::size_t> users_;
  };
}

#endif
