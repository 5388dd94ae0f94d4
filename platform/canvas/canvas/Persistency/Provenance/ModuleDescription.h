#ifndef canvas_Persistency_Provenance_ModuleDescription_h
#define canvas_Persistency_Provenance_ModuleDescription_h
// Who a module is in this job: its label, its type (the plug-in name) and the
// process it runs in.

#include <string>
#include <utility>

namespace art {
  class ModuleDescription {
  public:
    ModuleDescription() = default;
    ModuleDescription(std::string moduleLabel, std::string moduleName, std::string processName)
      : label_{std::move(moduleLabel)}, name_{std::move(moduleName)}, process_{std::move(processName)}
    {}
    std::string const& moduleLabel() const { return label_; }
    std::string const& moduleName() const { return name_; }
    std::string const& processName() const { return process_; }

  private:
    std::string label_;
    std::string name_;
    std::string process_;
  };
}

#endif
