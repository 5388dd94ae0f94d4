#ifndef canvas_Utilities_demangle_h
#define canvas_Utilities_demangle_h

#include <string>
#include <typeinfo>

namespace art {
  // The C++ spelling of a type, e.g. "std::vector<int, std::allocator<int> >".
  std::string demangle(std::type_info const& type);
}

#endif
