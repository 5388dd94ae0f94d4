#ifndef canvas_Persistency_Common_EDProduct_h
#define canvas_Persistency_Common_EDProduct_h
// A product of any type as the framework holds it: the object and its
// std::type_info, so that lookups by type and streamers can find it without
// knowing the type at compile time.

#include <memory>
#include <typeinfo>
#include <utility>

namespace art {
  class EDProduct {
  public:
    virtual ~EDProduct() = default;
    virtual std::type_info const& typeInfo() const = 0;
    // The held object; its type is typeInfo().
    virtual void const* address() const = 0;
  };

  template <class T>
  class Wrapper final : public EDProduct {
  public:
    explicit Wrapper(std::unique_ptr<T> object) : object_{std::move(object)} {}
    std::type_info const& typeInfo() const override { return typeid(T); }
    void const* address() const override { return object_.get(); }
    T const* product() const { return object_.get(); }

  private:
    std::unique_ptr<T> object_;
  };

  // The object of a product whose type is T, or null for another type.
  template <class T>
  T const* productAs(EDProduct const& product)
  {
    return product.typeInfo() == typeid(T) ? static_cast<T const*>(product.address()) : nullptr;
  }
}

#endif
