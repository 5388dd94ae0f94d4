/*
 * Demangles a type's name through the C++ ABI, freeing the malloc'ed result, and falls back to
 * type.name() on failure.
 */
#include "canvas/Utilities/demangle.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>

std::string art::demangle(std::type_info const& type)
{
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name{
    abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free};
  return status == 0 && name ? std::string{name.get()} : std::string{type.name()};
}
