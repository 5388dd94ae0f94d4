/*
 * Builds a product's branch name and compares product identities, working out the friendly class
 * name on demand and keeping it in mutable members.
 */
#include "canvas/Persistency/Provenance/BranchDescription.h"

#include "canvas/Persistency/Common/Streamer.h"

#include <utility>

namespace art {
  BranchDescription::BranchDescription(std::type_info const& type,
                                       std::string moduleLabel,
                                       std::string instance,
                                       std::string processName)
    : type_{&type}
    , label_{std::move(moduleLabel)}
    , instance_{std::move(instance)}
    , process_{std::move(processName)}
  {}

  std::string const& BranchDescription::friendlyClassName() const
  {
    if (!friendlyFromStreamer_) {
      // While no streamer is found, each call searches again, so a demangled name kept earlier
      // gives way to the streamer's once there is one.
      if (auto const* streamer = findStreamer(*type_)) {
        friendly_ = streamer->friendlyClassName;
        friendlyFromStreamer_ = true;
      }
      else if (friendly_.empty())
        friendly_ = art::friendlyClassName(*type_);
    }
    // The reference is to the cached member, so a later call that finds a streamer changes the
    // text seen through it.
    return friendly_;
  }

  std::string BranchDescription::branchName() const
  {
    return friendlyClassName() + '_' + label_ + '_' + instance_ + '_' + process_;
  }

  bool BranchDescription::sameProductAs(BranchDescription const& other) const
  {
    // The label first: a comparison of types of different names goes
    // through their names.
    return label_ == other.label_ && *type_ == *other.type_ && instance_ == other.instance_ &&
           process_ == other.process_;
  }
}
