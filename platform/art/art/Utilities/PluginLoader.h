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
  // The same, colon-separated, for messages.
  std::string pluginSearchPathText();

  // The path of the library for `type`; throws art::Exception Configuration
  // naming the type and the searched path when there is none or more than one.
  std::string findPluginLibrary(std::string const& type, PluginKind kind);

  // Loads the library that registers the streamer of the persistent class
  // `className`, as a streamer map of the plug-in path names it: a file
  // "*.streamers" that the build writes beside the plug-ins, a line
  // "<class name> <library file name>" each, the library in the map's
  // directory; the first directory with a map naming the class wins.
  // Returns false when no map names the class; throws art::Exception
  // Configuration naming the map and the library when it cannot be loaded.
  bool loadStreamerLibrary(std::string const& className);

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
