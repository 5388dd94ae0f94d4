#include "fhiclcpp/make_ParameterSet.h"

namespace fhicl {

ParameterSet make_ParameterSet_from_file(std::string const& path)
{
  throw fhicl::exception(parse_error) << path << ": reader not written yet";
}

ParameterSet make_ParameterSet_from_string(std::string const&)
{
  throw fhicl::exception(parse_error) << "reader not written yet";
}

} // namespace fhicl
