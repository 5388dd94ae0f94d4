#ifndef art_Framework_Art_JobFailure_h
#define art_Framework_Art_JobFailure_h
// An exception that stopped the job, with where it happened: "module 'daq'
// (type 'KT30Compression') in beginRun". withContext(context, f) runs f and
// turns whatever it throws into a JobFailure carrying the exception's
// category and text; a JobFailure from deeper down passes through as it is.

#include "cetlib_except/exception.h"

#include <exception>
#include <new>
#include <string>

namespace art {
  class JobFailure : public std::exception {
  public:
    JobFailure(std::string context, std::string category, std::string text);
    std::string const& context() const { return context_; }
    std::string const& category() const { return category_; }
    std::string const& text() const { return text_; }
    // "<context>: <category>: <text>"
    char const* what() const noexcept override { return what_.c_str(); }

  private:
    std::string context_;
    std::string category_;
    std::string text_;
    std::string what_;
  };

  // `context` is a callable returning the context text, called only on failure.
  template <class Context, class F>
  decltype(auto) withContext(Context&& context, F&& f)
  {
    try {
      return f();
    }
    catch (JobFailure const&) {
      throw;
    }
    catch (cet::exception const& e) {
      throw JobFailure{context(), e.category(), e.explain_self()};
    }
    catch (std::bad_alloc const& e) {
      throw JobFailure{context(), "BadAlloc", e.what()};
    }
    catch (std::exception const& e) {
      throw JobFailure{context(), "StdException", e.what()};
    }
    catch (...) {
      throw JobFailure{context(), "Unknown", "an exception of unknown type"};
    }
  }
}

#endif
