/*
 * Finds plug-in libraries by their file names, and streamer libraries through text files that map
 * class names to them, then opens them with dlopen. Both lookups ask pluginSearchPath() afresh and
 * walk its directories in order, so a change of the environment counts from the next lookup.
 * Libraries are opened with RTLD_NOW | RTLD_GLOBAL: unresolved functions fail at loading, and the
 * symbols can serve libraries loaded later. No handle is closed here.
 */
#include "art/Utilities/PluginLoader.h"

#include "canvas/Utilities/Exception.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace art {
  namespace {
    char const* suffixOf(PluginKind kind)
    {
      // With no default label a compiler can warn when a new enumerator lacks its case; the return
      // below serves only values outside the enumeration.
      switch (kind) {
      case PluginKind::module: return "_module.so";
      case PluginKind::service: return "_service.so";
      case PluginKind::source: return "_source.so";
      }
      return "";
    }

    char const* nameOf(PluginKind kind)
    {
      switch (kind) {
      case PluginKind::module: return "module";
      case PluginKind::service: return "service";
      case PluginKind::source: return "source";
      }
      return "";
    }

    std::string joined(std::vector<std::string> const& dirs)
    {
      std::string text;
      for (auto const& d : dirs)
        text += (text.empty() ? "" : ":") + d;
      return text;
    }

    // For type Foo the tail "_Foo_module.so" has 14 characters: "lib_Foo_module.so" with 17 is
    // refused, "libx_Foo_module.so" with 18 matches. "libx_My_Foo_module.so" matches Foo as well
    // as My_Foo.
    bool matches(std::string const& file, std::string const& tail)
    {
      // "lib" + at least one character + "_" + type + suffix
      return file.size() > tail.size() + 3 && file.compare(0, 3, "lib") == 0 &&
             file.compare(file.size() - tail.size(), tail.size(), tail) == 0;
    }
  }

  std::vector<std::string> pluginSearchPath()
  {
    std::vector<std::string> dirs;
    if (char const* env = std::getenv("ART_PLUGIN_PATH")) {
      std::string entry;
      // The terminating null is handled like a colon, so the last entry is stored too. Empty
      // entries are dropped: "/a::/b:" gives /a and /b.
      for (char const* c = env;; ++c) {
        if (*c == ':' || *c == '\0') {
          if (!entry.empty())
            dirs.push_back(entry);
          entry.clear();
          if (*c == '\0')
            break;
        }
        else
          entry += *c;
      }
    }
    std::error_code ec;
    auto const exe = fs::read_symlink("/proc/self/exe", ec);
    // An executable /x/bin/art adds /x/lib. If the link cannot be read, the path simply lacks this
    // entry.
    if (!ec)
      dirs.push_back((exe.parent_path().parent_path() / "lib").string());
    return dirs;
  }

  std::string pluginSearchPathText() { return joined(pluginSearchPath()); }

  std::string findPluginLibrary(std::string const& type, PluginKind kind)
  {
    auto const dirs = pluginSearchPath();
    std::string const tail = "_" + type + suffixOf(kind);
    std::map<std::string, std::string> found;  // file name -> first directory's path
    for (auto const& dir : dirs) {
      std::error_code ec;
      // A missing or unreadable directory sets ec and is passed over.
      for (fs::directory_iterator it{dir, ec}, end; !ec && it != end; it.increment(ec)) {
        auto const file = it->path().filename().string();
        // emplace keeps an existing entry: libx_Foo_module.so in two directories counts once, with
        // the earlier path, while an additional liby_Foo_module.so makes two and thus an error.
        if (matches(file, tail))
          found.emplace(file, it->path().string());
      }
    }
    if (found.size() == 1)
      return found.begin()->second;
    Exception e{errors::Configuration};
    if (found.empty()) {
      e << "no plug-in library for " << nameOf(kind) << " type '" << type << "': no file lib*"
        << tail << " in the plug-in path " << joined(dirs) << '\n';
    }
    else {
      e << "several plug-in libraries for " << nameOf(kind) << " type '" << type
        << "' in the plug-in path " << joined(dirs) << ":";
      for (auto const& [file, path] : found)
        e << ' ' << path;
      e << '\n';
    }
    throw e;
  }

  bool loadStreamerLibrary(std::string const& className)
  {
    for (auto const& dir : pluginSearchPath()) {
      std::vector<fs::path> maps;
      std::error_code ec;
      for (fs::directory_iterator it{dir, ec}, end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        if (it->path().extension() == ".streamers" && it->is_regular_file(kind))
          maps.push_back(it->path());
      }
      // Directory iteration has no specified order; sorting makes the choice between two maps
      // naming the class repeatable.
      std::sort(maps.begin(), maps.end());
      for (auto const& map : maps) {
        std::ifstream in{map};
        for (std::string line; std::getline(in, line);) {
          std::istringstream words{line};
          // Words are split at white space, so a class name in a map holds no spaces. Lines with
          // fewer than two words are skipped, and further words are ignored.
          std::string name, library;
          if (!(words >> name >> library) || name != className)
            continue;
          // Only a bare file name equals its own filename(); "../x.so" or "/lib/x.so" is refused.
          if (fs::path{library}.filename() != library) {
            throw Exception{errors::Configuration}
              << "the streamer map " << map.string() << " names '" << library << "' for class '" << className
              << "': a library file name in the map's directory is expected\n";
          }
          auto const path = (map.parent_path() / library).string();
          if (dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL) == nullptr) {
            char const* why = dlerror();
            throw Exception{errors::Configuration}
              << "cannot load the library " << path << " that the streamer map " << map.string()
              << " names for class '" << className << "': " << (why ? why : "unknown reason") << '\n';
          }
          return true;
        }
      }
    }
    return false;
  }

  PluginLibrary::PluginLibrary(std::string const& type, PluginKind kind)
    : type_{type}, path_{findPluginLibrary(type, kind)}
  {
    handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (handle_ == nullptr) {
      char const* why = dlerror();
      throw Exception{errors::Configuration}
        << "cannot load the plug-in library " << path_ << " for type '" << type
        << "': " << (why ? why : "unknown reason") << '\n';
    }
  }

  void* PluginLibrary::symbol(char const* name) const
  {
    // Drops an error left by an earlier call. The test below goes by the address alone, so a
    // symbol whose address is null counts as missing.
    dlerror();
    void* address = dlsym(handle_, name);
    if (address == nullptr) {
      throw Exception{errors::Configuration}
        << "the plug-in library " << path_ << " for type '" << type_
        << "' has no entry function '" << name << "'\n";
    }
    return address;
  }
}
