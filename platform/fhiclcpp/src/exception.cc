/*
 * Turns an error kind into the category string that the tests compare, such as "cant_find", and
 * hands it with an optional message to cet::exception. A kind outside the three becomes "fhicl".
 */
#include "fhiclcpp/exception.h"

namespace fhicl {

namespace {
char const* category_of(error kind)
{
  switch (kind) {
    case cant_find: return "cant_find";
    case type_mismatch: return "type_mismatch";
    case parse_error: return "parse_error";
  }
  return "fhicl";
}
} // namespace

exception::exception(error kind) : cet::exception{category_of(kind)} {}
exception::exception(error kind, std::string const& message) : cet::exception{category_of(kind), message} {}
exception::exception(std::string const& category) : cet::exception{category} {}
exception::exception(std::string const& category, std::string const& message)
  : cet::exception{category, message}
{}

} // namespace fhicl
