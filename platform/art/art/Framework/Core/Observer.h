#ifndef art_Framework_Core_Observer_h
#define art_Framework_Core_Observer_h
// The part of analyzers and output modules that watches events without
// making products: which trigger paths select the events it sees.
//
// "SelectEvents" is a sequence of trigger path names (or a table holding
// that sequence under "SelectEvents"); the module sees an event when any of
// them accepted it. Absent or empty: every event.

#include "canvas/Persistency/Common/TriggerResults.h"
#include "canvas/Persistency/Provenance/BranchDescription.h"
#include "canvas/Persistency/Provenance/ModuleDescription.h"

#include <string>
#include <vector>

namespace fhicl {
  class ParameterSet;
}

namespace art {
  class Observer {
  public:
    std::vector<std::string> const& selectEvents() const { return selectEvents_; }
    bool wantEvent(TriggerResults const& results) const;

    // Observers make no products: nothing to register or describe.
    void registerProducts(ProductDescriptions&, ModuleDescription const&) {}
    void fillDescriptions(ModuleDescription const&) {}

  protected:
    explicit Observer(fhicl::ParameterSet const& pset);
    ~Observer() = default;

  private:
    std::vector<std::string> selectEvents_;
  };
}

#endif
