#ifndef art_Framework_Core_ProductRegistryHelper_h
#define art_Framework_Core_ProductRegistryHelper_h
// The products a producer or filter declares with produces<T>(instance) in
// its constructor. Only declared products may be put; the framework learns
// of them through registerProducts (or fillDescriptions).

#include "canvas/Persistency/Provenance/BranchDescription.h"
#include "canvas/Persistency/Provenance/ModuleDescription.h"

#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace art {
  class ProductRegistryHelper {
  public:
    // A second declaration of one type and instance throws
    // art::Exception ProductRegistrationFailure.
    template <class T>
    void produces(std::string const& instance = {})
    {
      declare(typeid(T), instance);
    }

    bool isDeclared(std::type_info const& type, std::string const& instance) const;
    // The description made by registerProducts/fillDescriptions; null
    // before them or for an undeclared product.
    BranchDescription const* descriptionFor(std::type_info const& type, std::string const& instance) const;

    // Describes the declared products under `md` and appends them to
    // `producedProducts`.
    void registerProducts(ProductDescriptions& producedProducts, ModuleDescription const& md);
    // Describes the declared products under `md` only.
    void fillDescriptions(ModuleDescription const& md);
    ProductDescriptions const& productDescriptions() const { return descriptions_; }

  protected:
    ProductRegistryHelper() = default;
    ~ProductRegistryHelper() = default;

  private:
    void declare(std::type_info const& type, std::string const& instance);

    std::vector<std::pair<std::type_info const*, std::string>> declared_;
    ProductDescriptions descriptions_;
  };
}

#endif
