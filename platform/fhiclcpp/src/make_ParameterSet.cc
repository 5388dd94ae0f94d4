/*
 * Turns a job file or a string into a ParameterSet by handing its text to the reader.
 */
#include "fhiclcpp/make_ParameterSet.h"

#include "Reader.h"

#include <sys/stat.h>

namespace fhicl {

ParameterSet make_ParameterSet_from_file(std::string const& path)
{
  std::vector<std::string> files_read;
  return make_ParameterSet_from_file(path, files_read);
}

ParameterSet make_ParameterSet_from_file(std::string const& path, std::vector<std::string>& files_read)
{
  struct stat st;
  bool const exists_as_given = ::stat(path.c_str(), &st) == 0;
  // An existing, empty or absolute path is used as given, leaving load_file to report failure;
  // other names are searched for.
  std::string const found = exists_as_given || path.empty() || path.front() == '/'
                              ? path
                              : detail::resolve_include(path, ".");
  return detail::read_document(detail::load_file(found), &files_read);
}

ParameterSet make_ParameterSet_from_string(std::string const& text)
{
  return detail::read_document(detail::SourceText{"<string>", ".", "", text});
}

} // namespace fhicl
