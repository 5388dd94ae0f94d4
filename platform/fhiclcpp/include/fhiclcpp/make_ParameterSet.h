#ifndef FHICLCPP_MAKE_PARAMETERSET_H
#define FHICLCPP_MAKE_PARAMETERSET_H

// Reading job files. The language:
//   name: value                 definitions, separated by white space
//   { name: value ... }         tables
//   [ value, value ... ]        sequences
//   "text", 'text', bare_word   strings: escapes in double quotes, none in
//                               single ones; a bare word of letters, digits
//                               and '_' that is not a number (3a4B5c)
//   12, -3, 0x1f, 0b101, 2.5e-3 numbers, kept in one canonical text: 005
//   infinity, nan               and 5 are the same value
//   (1.5, -2)                   complex numbers
//   true, false, nil, @nil
//   @id::0f3a                   an identifier, kept as its hex digits
//   # comment, // comment       to the end of the line
//   #include "file"             file searched along FHICL_FILE_PATH
//   BEGIN_PROLOG ... END_PROLOG definitions that references can use but
//                               which are not part of the result; prologs
//                               come before every other definition
//   @local::a.b[1]              a copy of what is defined at that name
//   { @table::a.b  x: 1 }       all entries of a table, among the entries of
//                               another (or of the document)
//   [ @sequence::s, 4 ]         all elements of a sequence, among the
//                               elements of another
//   a.b.c: 3, a.s[1]: 4         overrides of nested values; the later wins;
//                               an index one past the end appends
//   x: @erase                   removes x, as if it had never been defined
//   x @protect_ignore: value    later definitions of x, or of anything in it,
//   x @protect_error: value     are silently ignored / an error
// Any error throws fhicl::exception; a syntax error names the file, line
// and column.

#include "fhiclcpp/ParameterSet.h"

#include <string>
#include <vector>

namespace fhicl {

// Reads the file at `path`; a relative path that does not exist as given is
// searched along FHICL_FILE_PATH.
ParameterSet make_ParameterSet_from_file(std::string const& path);
// The same; `files_read` gets the path of the file as found and of every
// file it includes, so that a caller can keep from writing over any of them.
ParameterSet make_ParameterSet_from_file(std::string const& path, std::vector<std::string>& files_read);

ParameterSet make_ParameterSet_from_string(std::string const& text);

} // namespace fhicl

#endif
