#ifndef art_Framework_Principal_DataViewImpl_h
#define art_Framework_Principal_DataViewImpl_h
// What Event, Run and SubRun share: getting products from their principal
// and, for the module that owns the view, putting the products it declared.

#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Principal/Principal.h"
#include "canvas/Persistency/Common/EDProduct.h"
#include "canvas/Persistency/Provenance/ModuleDescription.h"
#include "canvas/Utilities/InputTag.h"

#include <memory>
#include <string>
#include <typeinfo>

namespace art {
  class ProductRegistryHelper;

  class DataViewImpl {
  public:
    // `declared` is the producing module's declarations; null for a view
    // through which nothing may be put.
    DataViewImpl(Principal& principal,
                 ModuleDescription const& md,
                 ProductRegistryHelper const* declared);
    virtual ~DataViewImpl() = default;
    DataViewImpl(DataViewImpl const&) = delete;
    // Views hold references and are made for one call, so they are not copied.
    DataViewImpl& operator=(DataViewImpl const&) = delete;

    // Looked up with the names as they are: a tag is made only to tell what
    // was not found.
    template <class T>
    bool getByLabel(std::string const& label, std::string const& instance, Handle<T>& result) const
    {
      if (auto const* product = findProduct(typeid(T), label, instance, std::string{})) {
        result = Handle<T>{productAs<T>(*product)};
        return true;
      }
      result = Handle<T>{notFound(typeid(T), InputTag{label, instance})};
      return false;
    }

    template <class T>
    bool getByLabel(InputTag const& tag, Handle<T>& result) const
    {
      // Replaces the whole handle, so a failed lookup also drops a product that `result` held
      // before.
      result = getHandle<T>(tag);
      return result.isValid();
    }

    template <class T>
    Handle<T> getHandle(InputTag const& tag) const
    {
      // The handle points at the product inside the principal and must not outlive it.
      if (auto const* product = findProduct(typeid(T), tag))
        return Handle<T>{productAs<T>(*product)};
      return Handle<T>{notFound(typeid(T), tag)};
    }

    template <class T>
    ValidHandle<T> getValidHandle(InputTag const& tag) const
    {
      if (auto const* product = findProduct(typeid(T), tag))
        return ValidHandle<T>{*productAs<T>(*product)};
      // Throws at once what getHandle would have stored for a later dereference.
      throw Exception{*notFound(typeid(T), tag)};
    }

    template <class T>
    void put(std::unique_ptr<T> product, std::string const& instance = {})
    {
      // The null test has to happen here, before the move: afterwards the wrapper itself is never
      // null, even around a null product.
      checkPut(typeid(T), product != nullptr, instance);
      putProduct(typeid(T), std::make_unique<Wrapper<T>>(std::move(product)), instance);
    }

  protected:
    // "run: 1 subRun: 2 event: 3", for messages; built only when needed.
    virtual std::string where() const = 0;

  private:
    // The product of this label and instance of the process named (of the
    // latest process when the name is empty).
    EDProduct const* findProduct(std::type_info const& type,
                                 std::string const& label,
                                 std::string const& instance,
                                 std::string const& process) const;
    EDProduct const* findProduct(std::type_info const& type, InputTag const& tag) const
    {
      return findProduct(type, tag.label(), tag.instance(), tag.process());
    }
    std::shared_ptr<Exception const> notFound(std::type_info const& type, InputTag const& tag) const;
    void checkPut(std::type_info const& type, bool notNull, std::string const& instance) const;
    void putProduct(std::type_info const& type,
                    std::unique_ptr<EDProduct> product,
                    std::string const& instance);

    // Both references are borrowed: the principal and the module description must outlive the
    // view.
    Principal& principal_;
    ModuleDescription const& md_;
    ProductRegistryHelper const* declared_;
  };
}

#endif
