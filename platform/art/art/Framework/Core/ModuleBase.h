#ifndef art_Framework_Core_ModuleBase_h
#define art_Framework_Core_ModuleBase_h
// What every module has: its label (read from "module_label", which the
// framework adds to each module's settings), its description once the
// framework has made it, the shared resources it uses, and the job-level
// transitions.

#include "canvas/Persistency/Provenance/ModuleDescription.h"

#include <set>
#include <string>

namespace fhicl {
  class ParameterSet;
}

namespace art {
  class ModuleBase {
  public:
    explicit ModuleBase(fhicl::ParameterSet const& pset);
    ModuleBase(ModuleBase const&) = delete;
    ModuleBase& operator=(ModuleBase const&) = delete;
    virtual ~ModuleBase();

    std::string const& moduleLabel() const { return label_; }
    ModuleDescription const& moduleDescription() const { return md_; }
    void setModuleDescription(ModuleDescription const& md) { md_ = md; }

    // Legacy modules all share one resource, so they run one at a time.
    std::set<std::string> sharedResources() const;

    virtual void beginJob() {}
    virtual void endJob() {}

  private:
    std::string label_;
    ModuleDescription md_;
  };
}

#endif
