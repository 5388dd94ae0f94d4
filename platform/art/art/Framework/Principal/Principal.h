#ifndef art_Framework_Principal_Principal_h
#define art_Framework_Principal_Principal_h
// The products of one run, subrun or event, each with its description.
//
// Sources insert what they read with put(description, product); modules put
// through art::Event and the framework forwards here. Lookups by type, label
// and instance take an empty process to mean "the latest process": the
// product inserted last among the matches.

#include "canvas/Persistency/Common/EDProduct.h"
#include "canvas/Persistency/Provenance/BranchDescription.h"

#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace art {
  class Principal {
  public:
    struct Product {
      Product(BranchDescription const& d, std::unique_ptr<EDProduct> p) : description{d}, product{std::move(p)} {}
      BranchDescription description;
      std::unique_ptr<EDProduct> product;
    };

    // With room for the products of a usual event, so that the puts of one
    // event do not move the products already there, again and again. Four
    // keep the block under a kilobyte, a size malloc serves from its
    // per-thread cache; a larger one is cut from the heap among the
    // fragments' blocks and moves them.
    Principal() { products_.reserve(4); }
    Principal(Principal const&) = delete;
    Principal& operator=(Principal const&) = delete;
    virtual ~Principal() = default;

    // Throws art::Exception ProductPutFailure for a null product, a product
    // whose type is not the description's, and a second product with the
    // same type, label, instance and process.
    void put(BranchDescription const& description, std::unique_ptr<EDProduct> product);

    // Null when nothing matches; valid until the next put.
    Product const* find(std::type_info const& type,
                        std::string const& label,
                        std::string const& instance,
                        std::string const& process) const;

    // Every product, in the order inserted.
    std::vector<Product> const& products() const { return products_; }

  private:
    std::vector<Product> products_;
  };
}

#endif
