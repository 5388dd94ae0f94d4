#ifndef canvas_Persistency_Provenance_BranchDescription_h
#define canvas_Persistency_Provenance_BranchDescription_h
// What identifies one product: its type, the type's friendly name, the label
// of the module that made it, its instance name and the process that made it.
// branchName() is "FriendlyClassName_moduleLabel_instance_process", the name
// that output commands match.

#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace art {
  class BranchDescription {
  public:
    // The friendly name is looked up in the streamer registry (demangled
    // type name when no streamer is registered for the type).
    BranchDescription(std::type_info const& type,
                      std::string moduleLabel,
                      std::string instance,
                      std::string processName);

    std::type_info const& typeInfo() const { return *type_; }
    std::type_index typeIndex() const { return std::type_index{*type_}; }
    std::string const& friendlyClassName() const { return friendly_; }
    std::string const& moduleLabel() const { return label_; }
    std::string const& productInstanceName() const { return instance_; }
    std::string const& processName() const { return process_; }
    std::string branchName() const;

    // Same type, label, instance and process.
    bool sameProductAs(BranchDescription const& other) const;

  private:
    std::type_info const* type_;
    std::string friendly_;
    std::string label_;
    std::string instance_;
    std::string process_;
  };

  using ProductDescriptions = std::vector<BranchDescription>;
}

#endif
