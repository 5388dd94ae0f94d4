#ifndef ARTSERVICES_TEST_FAILURE_H
#define ARTSERVICES_TEST_FAILURE_H

// Runs f and returns the category and message of the cet::exception it
// throws, or {"no exception", ""}; other exceptions pass through.

#include "cetlib_except/exception.h"

#include <functional>
#include <string>
#include <utility>

namespace quarlen::pgtest {

inline std::pair<std::string, std::string> failure(std::function<void()> const& f)
{
  try {
    f();
  }
  catch (cet::exception const& e) {
    return {e.category(), e.explain_self()};
  }
  return {"no exception", ""};
}

} // namespace quarlen::pgtest

#endif
