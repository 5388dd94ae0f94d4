/*
 * Finds and stores products in the principal behind a view. A put runs checkPut and then
 * putProduct: the first throws unless the product is non-null, declared and not yet present, so
 * the second can use declared_ without a null test. A failed lookup is not thrown here: notFound
 * returns it as an exception object, which the header's templates keep in a handle or throw.
 */
#include "art/Framework/Principal/DataViewImpl.h"

#include "art/Framework/Core/ProductRegistryHelper.h"
#include "canvas/Persistency/Common/Streamer.h"
#include "canvas/Utilities/demangle.h"

#include <utility>

namespace art {
  namespace {
    std::string describeType(std::type_info const& type)
    {
      auto const friendly = friendlyClassName(type);
      auto const cxx = demangle(type);
      return friendly == cxx ? "'" + cxx + "'" : "'" + cxx + "' ('" + friendly + "')";
    }
  }

  // The view keeps references to the principal and the module description, and a bare pointer to
  // the declarations, so all three must outlive it.
  DataViewImpl::DataViewImpl(Principal& principal,
                             ModuleDescription const& md,
                             ProductRegistryHelper const* declared)
    : principal_{principal}, md_{md}, declared_{declared}
  {}

  EDProduct const* DataViewImpl::findProduct(std::type_info const& type,
                                             std::string const& label,
                                             std::string const& instance,
                                             std::string const& process) const
  {
    // The pointer returned is to the heap object, not to the principal's entry, so it survives a
    // later put that makes the vector of entries grow.
    auto const* found = principal_.find(type, label, instance, process);
    return found ? found->product.get() : nullptr;
  }

  std::shared_ptr<Exception const> DataViewImpl::notFound(std::type_info const& type,
                                                          InputTag const& tag) const
  {
    auto e = std::make_shared<Exception>(errors::ProductNotFound);
    *e << "no product of type " << describeType(type) << " with module label '" << tag.label()
       << "' and instance name '" << tag.instance() << "'"
       << (tag.process().empty() ? std::string{} : " from process '" + tag.process() + "'")
       << " in " << where() << '\n';
    return e;
  }

  void DataViewImpl::checkPut(std::type_info const& type, bool notNull, std::string const& instance) const
  {
    // A lambda, so that the text is built only when a check fails and a successful put pays
    // nothing for it.
    auto const what = [&] {
      return "a product of type " + describeType(type) + " with instance name '" + instance +
             "' from module '" + md_.moduleLabel() + "'";
    };
    if (!notNull)
      throw Exception{errors::ProductPutFailure} << "null pointer for " << what() << " in " << where() << '\n';
    // Has to come before the isDeclared test, which dereferences the pointer.
    if (declared_ == nullptr)
      throw Exception{errors::ProductPutFailure} << "cannot put " << what() << ": this module puts no products in " << where() << '\n';
    if (!declared_->isDeclared(type, instance)) {
      throw Exception{errors::ProductPutFailure}
        << "cannot put " << what() << ": the module did not declare it with produces<>() in its constructor\n";
    }
    // Searches under the module's own process name, so a product with the same type, label and
    // instance from a differently named earlier process does not block the put.
    if (principal_.find(type, md_.moduleLabel(), instance, md_.processName()) != nullptr) {
      throw Exception{errors::ProductPutFailure}
        << "cannot put " << what() << " a second time in " << where() << '\n';
    }
  }

  void DataViewImpl::putProduct(std::type_info const& type,
                                std::unique_ptr<EDProduct> product,
                                std::string const& instance)
  {
    // The module's registered description, unless it was never registered
    // (a module made outside a job).
    auto const* registered = declared_->descriptionFor(type, instance);
    // A description registered under another label or process would file the product under the
    // wrong names, so one is then built from md_.
    if (registered && registered->moduleLabel() == md_.moduleLabel() &&
        registered->processName() == md_.processName())
      principal_.put(*registered, std::move(product));
    else
      principal_.put(BranchDescription{type, md_.moduleLabel(), instance, md_.processName()},
                     std::move(product));
  }
}
