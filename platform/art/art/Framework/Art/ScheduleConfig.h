#ifndef art_Framework_Art_ScheduleConfig_h
#define art_Framework_Art_ScheduleConfig_h
// Reads which modules the job runs and on which paths.
//
// Modules are configured under physics.producers, physics.filters,
// physics.analyzers and outputs, each under its label. Every other entry of
// `physics` whose value is a sequence is a path: a list of labels. Trigger
// paths hold producers and filters; end paths analyzers and output modules.
// physics.trigger_paths and physics.end_paths name them; when absent they
// are every path of the matching kind, in configuration order. Only modules
// on a run path are made, each once, in configuration order.

#include "art/Framework/Core/ModuleType.h"
#include "fhiclcpp/ParameterSet.h"

#include <string>
#include <vector>

namespace art {
  struct ModuleConfig {
    std::string label;
    std::string section;  // "physics.producers", ..., "outputs"
    ModuleType kind;      // what the section holds
    std::string type;     // module_type
    fhicl::ParameterSet pset;  // with module_label and module_type
  };

  struct PathConfig {
    std::string name;
    std::vector<std::string> labels;
  };

  struct ScheduleConfig {
    std::vector<ModuleConfig> modules;
    std::vector<PathConfig> triggerPaths;
    std::vector<PathConfig> endPaths;
  };

  // Throws art::Exception Configuration naming the path, label or key at fault.
  ScheduleConfig readScheduleConfig(fhicl::ParameterSet const& job);
}

#endif
