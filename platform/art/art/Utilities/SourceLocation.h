#ifndef art_Utilities_SourceLocation_h
#define art_Utilities_SourceLocation_h
// The entry functions that every module and service library has for its
// description: no configuration description (the framework validates none
// of its keys) and the source-file location, the path recorded at build
// time made absolute against the process's initial working directory.

#include "fhiclcpp/types/ConfigurationTable.h"

#include <boost/filesystem.hpp>

#include <memory>
#include <string>

namespace art::detail {
  inline std::string absoluteSourcePath(char const* recorded)
  {
    boost::filesystem::path const path{recorded};
    return boost::filesystem::absolute(path, boost::filesystem::initial_path()).native();
  }
}

// Inside an extern "C" block.
#define ART_DETAIL_DESCRIPTION_ENTRY_POINTS()                                               \
  std::unique_ptr<fhicl::ConfigurationTable> allowed_configuration(std::string const&)     \
  {                                                                                         \
    return nullptr;                                                                         \
  }                                                                                         \
  std::string get_source_location() { return art::detail::absoluteSourcePath(__FILE__); }

#endif
