/*
 * Checks that streaming into an exception builds both forms of the message, keeps the thrown type
 * and leaves copies independent.
 */
#include "cetlib_except/exception.h"

#include <gtest/gtest.h>

namespace {

struct DerivedError : cet::exception {
  DerivedError() : cet::exception{"Derived"} {}
};

TEST(Exception, StreamedTemporaryIsThrownWithItsOwnType)
{
  try {
    throw cet::exception("Category") << "value " << 42 << ' ' << 1.5;
  }
  catch (cet::exception const& e) {
    EXPECT_EQ(e.category(), "Category");
    EXPECT_EQ(e.explain_self(), "value 42 1.5");
    EXPECT_STREQ(e.what(), "Category: value 42 1.5");
  }

  // A derived exception must not be sliced by the streaming operators.
  bool caught_derived = false;
  // std::endl is a function template, from which the general operator cannot deduce a type, so the
  // manipulator overload is chosen and its newline becomes part of the message.
  try {
    throw DerivedError{} << "detail " << 7 << std::endl;
  }
  catch (DerivedError const& e) {
    caught_derived = true;
    EXPECT_EQ(e.explain_self(), "detail 7\n");
  }
  catch (cet::exception const&) {
  }
  EXPECT_TRUE(caught_derived);
}

TEST(Exception, NamedExceptionCollectsSeveralStatements)
{
  cet::exception e{"Cat", "first"};
  e << ", second";
  e << ' ' << 3u;
  EXPECT_EQ(e.explain_self(), "first, second 3");
  EXPECT_STREQ(e.what(), "Cat: first, second 3");

  cet::exception copy = e;
  copy << " more";
  EXPECT_EQ(e.explain_self(), "first, second 3") << "a copy must not share the message";
  EXPECT_STREQ(copy.what(), "Cat: first, second 3 more");

  // An exception streamed into another (as a framework wraps a module's error).
  cet::exception outer{"Outer"};
  // The inner exception goes through its ostream operator, which writes what(), so its category
  // ends up inside the outer message.
  outer << "caused by " << copy;
  EXPECT_EQ(outer.explain_self(), "caused by Cat: first, second 3 more");
}

} // namespace
