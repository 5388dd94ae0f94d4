/*
 * Turns a search path into a list of directories once, at construction, and walks that list in
 * order on each lookup. The description built alongside serves the error messages, so a failed
 * search shows which path was used. A lookup tests only for existence and does not open the file.
 */
#include "artdaq-core/Utilities/SimpleLookupPolicy.hh"

#include "cetlib_except/exception.h"

#include <cstdlib>
#include <sys/stat.h>

namespace artdaq {

namespace {

// Skips empty entries, so "a::b:" gives a and b. This also guarantees join a directory with at
// least one character.
std::vector<std::string> split_path(std::string const& path)
{
  std::vector<std::string> dirs;
  std::string::size_type start = 0;
  while (start <= path.size()) {
    auto const colon = path.find(':', start);
    auto const end = colon == std::string::npos ? path.size() : colon;
    if (end > start)
      dirs.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return dirs;
}

// An existing file that is not a directory.
bool is_file(std::string const& path)
{
  // stat follows symbolic links, so a link to a file counts; any stat failure, such as a denied
  // directory, reads as no file.
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string join(std::string const& dir, std::string const& name)
{
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

} // namespace

SimpleLookupPolicy::SimpleLookupPolicy(std::string const& env_or_path, ArgType type)
{
  if (type == ArgType::ENV_VAR) {
    // The value is copied here, so later changes to the environment do not affect this object.
    char const* value = std::getenv(env_or_path.c_str());
    description_ = "$" + env_or_path + "=" + (value ? value : "(unset)");
    if (value != nullptr)
      dirs_ = split_path(value);
  }
  else {
    description_ = "\"" + env_or_path + "\"";
    dirs_ = split_path(env_or_path);
  }
}

std::string SimpleLookupPolicy::operator()(std::string const& filename) const
{
  if (filename.empty())
    throw cet::exception("SimpleLookupPolicy") << "empty file name to look up along " << description_;
  // Absolute names bypass the directory list, even when they do not exist.
  if (filename.front() == '/') {
    if (is_file(filename))
      return filename;
    throw cet::exception("SimpleLookupPolicy") << "file \"" << filename << "\" does not exist";
  }
  for (auto const& dir : dirs_) {
    std::string candidate = join(dir, filename);
    if (is_file(candidate))
      return candidate;
  }
  throw cet::exception("SimpleLookupPolicy") << "file \"" << filename << "\" not found along "
                                             << description_;
}

} // namespace artdaq
