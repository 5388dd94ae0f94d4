#ifndef ARTDAQ_CORE_UTILITIES_SIMPLELOOKUPPOLICY_HH
#define ARTDAQ_CORE_UTILITIES_SIMPLELOOKUPPOLICY_HH

// Finds a file along a colon-separated list of directories, taken from an
// environment variable (ENV_VAR, read at construction; unset means no
// directories) or given directly (PATH_STRING). The first directory that
// holds the file wins; an absolute name that exists is returned as it is.
// No match throws cet::exception "SimpleLookupPolicy".

#include <string>
#include <vector>

namespace artdaq {

class SimpleLookupPolicy {
public:
  enum class ArgType : int { ENV_VAR = 0, PATH_STRING = 1 };

  explicit SimpleLookupPolicy(std::string const& env_or_path, ArgType type = ArgType::ENV_VAR);

  // The path of the first match: the directory as listed, "/" and the name.
  std::string operator()(std::string const& filename) const;

private:
  std::string description_; // for error messages
  std::vector<std::string> dirs_;
};

} // namespace artdaq

#endif
