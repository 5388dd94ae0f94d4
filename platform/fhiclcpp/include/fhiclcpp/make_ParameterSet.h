#ifndef FHICLCPP_MAKE_PARAMETERSET_H
#define FHICLCPP_MAKE_PARAMETERSET_H

// Reading job files. The language:
//   name: value                 definitions, separated by white space
//   { name: value ... }         tables
//   [ value, value ... ]        sequences
//   "text", bare_word           strings
//   12, -3, 0x1f, 2.5e-3        numbers
//   true, false, nil
//   # comment, // comment       to the end of the line
//   #include "file"             file searched along FHICL_FILE_PATH
//   BEGIN_PROLOG ... END_PROLOG definitions that @local::name can use but
//                               which are not part of the result
//   a.b.c: 3, a.s[1]: 4         overrides of nested values; the later wins
// Any error throws fhicl::exception; a syntax error names the file, line
// and column.

#include "fhiclcpp/ParameterSet.h"

#include <string>

namespace fhicl {

// Reads the file at `path`; a relative path that does not exist as given is
// searched along FHICL_FILE_PATH.
ParameterSet make_ParameterSet_from_file(std::string const& path);

ParameterSet make_ParameterSet_from_string(std::string const& text);

} // namespace fhicl

#endif
