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
    // The friendly name is the one of the type's streamer, looked up when
    // first needed (so that a streamer library loaded after the description
    // was made still names it), or the demangled type name while the type
    // has no streamer.
    BranchDescription(std::type_info const& type,
                      std::string moduleLabel,
                      std::string instance,
                      std::string processName);

    std::type_info const& typeInfo() const { return *type_; }
    std::type_index typeIndex() const { return std::type_index{*type_}; }
    std::string const& friendlyClassName() const;
    std::string const& moduleLabel() const { return label_; }
    std::string const& productInstanceName() const { return instance_; }
    std::string const& processName() const { return process_; }
    std::string branchName() const;

    // Same type, label, instance and process.
    bool sameProductAs(BranchDescription const& other) const;

  private:
    std::type_info const* type_;
    mutable std::string friendly_;
    mutable bool friendlyFromStreamer_{false};
    std::string label_;
    std::string instance_;
    std::string process_;
  };

  using ProductDescriptions = std::vector<BranchDescription>;
}

#endif
