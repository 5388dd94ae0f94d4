#ifndef FHICLCPP_SRC_READER_H
#define FHICLCPP_SRC_READER_H

// The job-file reader behind make_ParameterSet.h.

#include "fhiclcpp/ParameterSet.h"

#include <string>
#include <vector>

namespace fhicl::detail {

// The text of one job file. `name` is shown in messages; `dir` is where
// includes are searched when FHICL_FILE_PATH is unset; `canonical` (empty
// for text that is not a file) detects include cycles.
struct SourceText {
  std::string name;
  std::string dir;
  std::string canonical;
  std::string text;
};

// `files_read`, when given, gets the path of every file read, the top one
// first, then each include as it is reached.
ParameterSet read_document(SourceText top, std::vector<std::string>* files_read = nullptr);

// Reads a whole file; throws fhicl::exception when it cannot.
SourceText load_file(std::string const& path);

// Where `#include "name"` finds its file.
std::string resolve_include(std::string const& name, std::string const& including_dir);

} // namespace fhicl::detail

#endif
