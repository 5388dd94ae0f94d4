#ifndef art_Utilities_PluginLoader_h
#define art_Utilities_PluginLoader_h
// Finds and loads the plug-in library of a module, service or source type.
//
// The library of module type X is the one file named lib*_X_module.so
// (services: lib*_X_service.so, sources: lib*_X_source.so) in the
// directories of ART_PLUGIN_PATH (colon-separated), then in ../lib beside
// the running executable. An earlier directory's file hides a file of the
// same name in a later one; two different matching files are an error.

#include <string>
#include <vector>

namespace art {
  enum class PluginKind { module, service, source };

  // The directories searched, in order.
  std::vector<std::string> pluginSearchPath();

  // The path of the library for `type`; throws art::Exception Configuration
  // naming the type and the searched path when there is none or more than one.
  std::string findPluginLibrary(std::string const& type, PluginKind kind);

  class PluginLibrary {
  public:
    // Loads the library for `type` (it stays loaded for the rest of the process).
    PluginLibrary(std::string const& type, PluginKind kind);

    std::string const& path() const { return path_; }

    // The C entry function `name`; throws art::Exception Configuration when
    // the library lacks it.
    template <class F>
    F* function(char const* name) const
    {
      return reinterpret_cast<F*>(symbol(name));
    }

  private:
    void* symbol(char const* name) const;

    std::string type_;
    std::string path_;
    void* handle_;
  };
}

#endif
