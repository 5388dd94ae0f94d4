/*
 * Collects the type and instance pairs a module declares and turns them into full descriptions
 * once the module's label and process are known. Descriptions cover what was declared by the time
 * of the fill, so declarations have to come first.
 */
#include "art/Framework/Core/ProductRegistryHelper.h"

#include "canvas/Utilities/Exception.h"
#include "canvas/Utilities/demangle.h"

namespace art {
  void ProductRegistryHelper::declare(std::type_info const& type, std::string const& instance)
  {
    if (isDeclared(type, instance)) {
      throw Exception{errors::ProductRegistrationFailure}
        << "the product of type '" << demangle(type) << "' with instance name '" << instance
        << "' is declared twice\n";
    }
    // Keeping the address is enough: type_info objects live until the program ends.
    declared_.emplace_back(&type, instance);
  }

  bool ProductRegistryHelper::isDeclared(std::type_info const& type, std::string const& instance) const
  {
    // Compares the type_info objects, not their addresses, as one type can have several across
    // shared libraries.
    for (auto const& [t, i] : declared_)
      if (*t == type && i == instance)
        return true;
    return false;
  }

  BranchDescription const* ProductRegistryHelper::descriptionFor(std::type_info const& type,
                                                                 std::string const& instance) const
  {
    for (auto const& d : descriptions_)
      if (d.typeInfo() == type && d.productInstanceName() == instance)
        return &d;
    return nullptr;
  }

  void ProductRegistryHelper::fillDescriptions(ModuleDescription const& md)
  {
    // Starting afresh keeps a repeated fill from describing a product twice; pointers from
    // descriptionFor do not survive it.
    descriptions_.clear();
    for (auto const& [type, instance] : declared_)
      descriptions_.emplace_back(*type, md.moduleLabel(), instance, md.processName());
  }

  void ProductRegistryHelper::registerProducts(ProductDescriptions& producedProducts,
                                               ModuleDescription const& md)
  {
    fillDescriptions(md);
    producedProducts.insert(producedProducts.end(), descriptions_.begin(), descriptions_.end());
  }
}
