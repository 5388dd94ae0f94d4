/*
 * Keeps products in one vector in insertion order and searches it linearly. All checks in put come
 * before the append, so a refused product leaves the vector unchanged.
 */
#include "art/Framework/Principal/Principal.h"

#include "canvas/Utilities/Exception.h"
#include "canvas/Utilities/demangle.h"

namespace art {
  void Principal::put(BranchDescription const& description, std::unique_ptr<EDProduct> product)
  {
    if (!product) {
      throw Exception{errors::ProductPutFailure}
        << "a null product cannot be inserted as " << description.branchName() << '\n';
    }
    // Lets find compare only the description's type and still return an object that really has the
    // requested type.
    if (product->typeInfo() != description.typeInfo()) {
      throw Exception{errors::ProductPutFailure}
        << "a product of type " << demangle(product->typeInfo())
        << " cannot be inserted as " << description.branchName() << " of type "
        << demangle(description.typeInfo()) << '\n';
    }
    for (auto const& p : products_) {
      if (p.description.sameProductAs(description)) {
        throw Exception{errors::ProductPutFailure}
          << "a product " << description.branchName() << " is already present\n";
      }
    }
    products_.emplace_back(description, std::move(product));
  }

  Principal::Product const* Principal::find(std::type_info const& type,
                                            std::string const& label,
                                            std::string const& instance,
                                            std::string const& process) const
  {
    // Runs from the back so that an empty process name picks the latest insertion. If processes A
    // and then B inserted otherwise equal products, an empty name gives B's, while "A" skips that
    // one and gives A's.
    for (auto it = products_.rbegin(); it != products_.rend(); ++it) {
      auto const& d = it->description;
      // The label first: it tells most products apart, and a comparison of
      // types of different names goes through their names.
      if (d.moduleLabel() == label && d.typeInfo() == type && d.productInstanceName() == instance &&
          (process.empty() || d.processName() == process))
        return &*it;
    }
    return nullptr;
  }
}
