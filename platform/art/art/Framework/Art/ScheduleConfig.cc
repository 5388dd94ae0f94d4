/*
 * Turns the job's parameter set into the lists of modules and paths that a schedule is built from;
 * no module is constructed here. The module sections are first read into a map by label, then the
 * sequences in physics become candidate paths. selectPaths runs twice over those candidates, for
 * trigger and for end paths, and uses the map to check every label it keeps. Only then are the
 * labels on chosen paths known, so config.modules is filled last.
 */
#include "art/Framework/Art/ScheduleConfig.h"

#include "canvas/Utilities/Exception.h"

#include <algorithm>
#include <map>
#include <set>

namespace art {
  namespace {
    // Ties a configuration table to the kind of module it holds, so a module's kind comes from
    // where it is configured, not from its module_type.
    struct Section {
      char const* key;
      ModuleType kind;
    };
    // The order of these rows is also the order of config.modules: producers come first and
    // outputs last.
    constexpr Section sections[] = {{"physics.producers", ModuleType::producer},
                                    {"physics.filters", ModuleType::filter},
                                    {"physics.analyzers", ModuleType::analyzer},
                                    {"outputs", ModuleType::output_module}};

    bool onTriggerPath(ModuleType kind)
    {
      return kind == ModuleType::producer || kind == ModuleType::filter;
    }

    // Every configured module, by label.
    std::map<std::string, ModuleConfig> readModules(fhicl::ParameterSet const& job)
    {
      std::map<std::string, ModuleConfig> modules;
      for (auto const& section : sections) {
        auto const table = job.get<fhicl::ParameterSet>(section.key, fhicl::ParameterSet{});
        for (auto const& label : table.get_names()) {
          std::string const key = std::string{section.key} + "." + label;
          // Paths name modules by label alone, so a label must be unique across all four sections.
          // With "hits" under both physics.producers and outputs, the second one found throws.
          if (auto it = modules.find(label); it != modules.end()) {
            throw Exception{errors::Configuration}
              << "module label '" << label << "' is used in both " << it->second.section
              << " and " << section.key << '\n';
          }
          auto pset = job.get<fhicl::ParameterSet>(key);
          if (!pset.has_key("module_type")) {
            throw Exception{errors::Configuration}
              << "module '" << label << "' (" << key << ") has no 'module_type'\n";
          }
          auto const type = pset.get<std::string>("module_type");
          // ModuleBase's constructor reads module_label from these settings, so it has to be added
          // before pset goes into the ModuleConfig below.
          pset.put("module_label", label);
          modules.emplace(label, ModuleConfig{label, section.key, section.kind, type, pset});
        }
      }
      return modules;
    }

    std::vector<PathConfig> readPaths(fhicl::ParameterSet const& job, fhicl::ParameterSet const& physics)
    {
      std::vector<PathConfig> paths;
      for (auto const& name : physics.get_names()) {
        // These names have a fixed meaning in physics. trigger_paths and end_paths are themselves
        // sequences, so without this test they would be taken for paths whose labels are path
        // names.
        if (name == "producers" || name == "filters" || name == "analyzers" ||
            name == "trigger_paths" || name == "end_paths")
          continue;
        auto const* value = physics.find_value(name);
        if (value->kind != fhicl::detail::Value::Kind::Sequence)
          continue;
        // Read through the whole key so that an error names it.
        paths.push_back(PathConfig{name, job.get<std::vector<std::string>>("physics." + name)});
      }
      return paths;
    }

    // Picks the paths of one kind, either those listed under key or, without that key, those whose
    // modules match. Both routes end in the same check of every label.
    std::vector<PathConfig> selectPaths(fhicl::ParameterSet const& job,
                                        fhicl::ParameterSet const& physics,
                                        char const* key,
                                        std::vector<PathConfig> const& all,
                                        std::map<std::string, ModuleConfig> const& modules,
                                        bool trigger)
    {
      char const* const kindText = trigger ? "trigger" : "end";
      std::vector<PathConfig> chosen;
      // A key that is present with an empty list chooses no paths at all, whereas a missing key
      // chooses by kind.
      if (physics.has_key(key)) {
        for (auto const& name : job.get<std::vector<std::string>>(std::string{"physics."} + key)) {
          auto it = std::find_if(all.begin(), all.end(), [&](PathConfig const& p) { return p.name == name; });
          if (it == all.end()) {
            throw Exception{errors::Configuration}
              << "physics." << key << " names '" << name
              << "', which is not a sequence of module labels in 'physics'\n";
          }
          chosen.push_back(*it);
        }
      }
      else {
        for (auto const& path : all) {
          // One producer or filter is enough to make a path a trigger path. A path with none,
          // including an empty one, falls to the end paths. A label that is not configured counts
          // as no trigger module here and is reported by the check below.
          bool const anyTriggerModule = std::any_of(path.labels.begin(), path.labels.end(), [&](auto const& l) {
            auto m = modules.find(l);
            return m != modules.end() && onTriggerPath(m->second.kind);
          });
          if (anyTriggerModule == trigger)
            chosen.push_back(path);
        }
      }
      // Only chosen paths are checked, so a path left out of an explicit list may name modules
      // that are not configured. A path mixing a producer with an analyzer is chosen by default as
      // a trigger path and then rejected here at the analyzer.
      for (auto const& path : chosen) {
        for (auto const& label : path.labels) {
          auto m = modules.find(label);
          if (m == modules.end()) {
            throw Exception{errors::Configuration}
              << "path '" << path.name << "' names module '" << label
              << "', which is not configured in physics.producers, physics.filters, "
                 "physics.analyzers or outputs\n";
          }
          if (onTriggerPath(m->second.kind) != trigger) {
            throw Exception{errors::Configuration}
              << kindText << " path '" << path.name << "' holds module '" << label << "' ("
              << m->second.section << "); trigger paths hold producers and filters, end paths "
              << "analyzers and output modules\n";
          }
        }
      }
      return chosen;
    }
  }

  ScheduleConfig readScheduleConfig(fhicl::ParameterSet const& job)
  {
    auto const modules = readModules(job);
    auto const physics = job.get<fhicl::ParameterSet>("physics", fhicl::ParameterSet{});
    auto const paths = readPaths(job, physics);

    ScheduleConfig config;
    config.triggerPaths = selectPaths(job, physics, "trigger_paths", paths, modules, true);
    config.endPaths = selectPaths(job, physics, "end_paths", paths, modules, false);

    // A set, so a label on several paths counts once and its module is added once.
    std::set<std::string> used;
    for (auto const* list : {&config.triggerPaths, &config.endPaths})
      for (auto const& path : *list)
        used.insert(path.labels.begin(), path.labels.end());
    // Configuration order: section by section, then the order of labels.
    for (auto const& section : sections) {
      // The tables are walked again because the map iterates in label order, not configuration
      // order. The at() below finds every label, since readModules filled the map from these same
      // tables.
      auto const table = job.get<fhicl::ParameterSet>(section.key, fhicl::ParameterSet{});
      for (auto const& label : table.get_names())
        if (used.count(label) != 0)
          config.modules.push_back(modules.at(label));
    }
    return config;
  }
}
