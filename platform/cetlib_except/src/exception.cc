/*
 * Text enters the message through append_text, which extends message_ and the ready-made what_
 * string together, so what() can return a pointer without building anything and without failing.
 */
#include "cetlib_except/exception.h"

namespace cet {

exception::exception(std::string const& category)
  : category_{category}, what_{category + ": "}
{}

exception::exception(std::string const& category, std::string const& message)
  : exception{category}
{
  append_text(message);
}

void exception::append(std::ostream& (*manipulator)(std::ostream&))
{
  std::ostringstream os;
  manipulator(os);
  append_text(os.str());
}

void exception::append_text(std::string const& text)
{
  message_ += text;
  what_ += text;
}

std::ostream& operator<<(std::ostream& os, exception const& e) { return os << e.what(); }

} // namespace cet
