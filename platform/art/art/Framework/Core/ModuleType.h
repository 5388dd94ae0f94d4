#ifndef art_Framework_Core_ModuleType_h
#define art_Framework_Core_ModuleType_h
// The kinds of module a module library can hold, and how the framework may
// call a module from several threads (ours only calls legacy modules, one
// call at a time).

#include <string>

namespace art {
  enum class ModuleType { non_art = 0, producer = 1, filter = 2, analyzer = 3, output_module = 4 };
  enum class ModuleThreadingType { illegal = 0, legacy = 1, shared = 2, replicated = 3 };

  // "producer", "filter", "analyzer", "output module".
  std::string to_string(ModuleType type);
}

#endif
