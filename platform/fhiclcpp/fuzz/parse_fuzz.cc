// libFuzzer harness for the job-file reader. Any input must either read or
// throw fhicl::exception; what reads must come back equal through to_string().

#include "fhiclcpp/make_ParameterSet.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
  std::string const text(reinterpret_cast<char const*>(data), size);
  fhicl::ParameterSet first;
  try {
    first = fhicl::make_ParameterSet_from_string(text);
  }
  catch (fhicl::exception const&) {
    return 0;
  }
  std::string const rendered = first.to_string();
  fhicl::ParameterSet second;
  try {
    second = fhicl::make_ParameterSet_from_string(rendered);
  }
  catch (fhicl::exception const& e) {
    std::fprintf(stderr, "rendered text does not read back: %s\n%s\n", e.what(), rendered.c_str());
    std::abort();
  }
  if (second != first) {
    std::fprintf(stderr, "round trip changed the set:\n%s\n%s\n", rendered.c_str(), second.to_string().c_str());
    std::abort();
  }
  return 0;
}
