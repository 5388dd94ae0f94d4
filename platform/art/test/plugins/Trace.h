#ifndef art_test_plugins_Trace_h
#define art_test_plugins_Trace_h
// The test plug-ins report what the framework calls them for as lines
// "@ <who> <what>" on standard output, which the job tests read back in
// order.

#include <iostream>
#include <string>

namespace fwtest {
  inline void trace(std::string const& who, std::string const& what)
  {
    std::cout << "@ " << who << ' ' << what << std::endl;
  }

  // A service type that no test job configures.
  class Unconfigured {
  public:
    int value{0};
  };
}

#endif
