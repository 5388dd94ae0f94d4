#ifndef CETLIB_EXCEPT_EXCEPTION_H
#define CETLIB_EXCEPT_EXCEPTION_H

// A categorised exception whose message is built by streaming into it:
//
//   throw cet::exception("Category") << "text " << 42;
//
// The streaming operators return the exception with its own static type, so a
// derived class (art::Exception, fhicl::exception) is thrown as itself.

#include <exception>
#include <ostream>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>

namespace cet {

class exception : public std::exception {
public:
  explicit exception(std::string const& category);
  exception(std::string const& category, std::string const& message);

  std::string const& category() const noexcept { return category_; }
  // The message text alone, without the category.
  std::string explain_self() const { return message_; }
  // "<category>: <message>".
  char const* what() const noexcept override { return what_.c_str(); }

  // Appends the streamed form of x to the message.
  template <class T>
  void append(T const& x)
  {
    std::ostringstream os;
    os << x;
    append_text(os.str());
  }
  void append(std::ostream& (*manipulator)(std::ostream&));

private:
  void append_text(std::string const& text);

  std::string category_;
  std::string message_;
  std::string what_;
};

namespace detail {
template <class E>
using if_exception_t =
  std::enable_if_t<std::is_base_of_v<exception, std::remove_reference_t<E>>, E&&>;
}

// Works on temporaries and named exceptions alike and returns the argument
// with its own type and value category.
template <class E, class T>
detail::if_exception_t<E> operator<<(E&& e, T const& x)
{
  e.append(x);
  return std::forward<E>(e);
}

template <class E>
detail::if_exception_t<E> operator<<(E&& e, std::ostream& (*manipulator)(std::ostream&))
{
  e.append(manipulator);
  return std::forward<E>(e);
}

// Writes what(): the category and the message.
std::ostream& operator<<(std::ostream& os, exception const& e);

} // namespace cet

#endif
