#ifndef art_Framework_Principal_Handle_h
#define art_Framework_Principal_Handle_h
// The result of looking up a product. A failed lookup leaves an invalid
// handle that remembers what was looked for: dereferencing it throws
// art::Exception ProductNotFound naming type, label and instance.
// ValidHandle is what getValidHandle returns; it always holds a product.

#include "canvas/Utilities/Exception.h"

#include <memory>
#include <utility>

namespace art {
  template <class T>
  class Handle {
  public:
    Handle() = default;
    explicit Handle(T const* product) : product_{product} {}
    explicit Handle(std::shared_ptr<Exception const> whyFailed) : whyFailed_{std::move(whyFailed)} {}

    bool isValid() const { return product_ != nullptr; }
    bool failedToGet() const { return whyFailed_ != nullptr; }
    T const* product() const { return &checked(); }
    T const& operator*() const { return checked(); }
    T const* operator->() const { return &checked(); }
    std::shared_ptr<Exception const> whyFailed() const { return whyFailed_; }
    void clear() { *this = Handle{}; }

  private:
    T const& checked() const
    {
      if (product_)
        return *product_;
      if (whyFailed_)
        throw Exception{*whyFailed_};
      throw Exception{errors::NullPointerError}
        << "a handle that no lookup has filled was dereferenced\n";
    }

    T const* product_{nullptr};
    std::shared_ptr<Exception const> whyFailed_;
  };

  template <class T>
  class ValidHandle {
  public:
    explicit ValidHandle(T const& product) : product_{&product} {}
    bool isValid() const { return true; }
    T const* product() const { return product_; }
    T const& operator*() const { return *product_; }
    T const* operator->() const { return product_; }
    operator T const&() const { return *product_; }

  private:
    T const* product_;
  };
}

#endif
