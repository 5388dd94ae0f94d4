#ifndef FHICLCPP_EXCEPTION_H
#define FHICLCPP_EXCEPTION_H

// The configuration error. Its category says what went wrong:
//   "cant_find"      a key (or configuration file) that is not there
//   "type_mismatch"  a value that does not convert: wrong type, out of range,
//                    negative for an unsigned type
//   "parse_error"    a job file that is not valid; the message names the
//                    file, line and column
// The message always names the key or the place in the file.

#include "cetlib_except/exception.h"

#include <string>

namespace fhicl {

enum error { cant_find, type_mismatch, parse_error };

class exception : public cet::exception {
public:
  explicit exception(error kind);
  exception(error kind, std::string const& message);
  explicit exception(std::string const& category);
  exception(std::string const& category, std::string const& message);
};

} // namespace fhicl

#endif
