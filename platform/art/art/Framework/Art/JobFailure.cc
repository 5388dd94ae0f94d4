/*
 * Builds the failure's full message once, at construction, so that what() only hands out a stored
 * string.
 */
#include "art/Framework/Art/JobFailure.h"

#include <utility>

namespace art {
  namespace {
    std::string trimmed(std::string text)
    {
      while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
      return text;
    }
  }

  JobFailure::JobFailure(std::string context, std::string category, std::string text)
    : context_{std::move(context)}, category_{std::move(category)}, text_{trimmed(std::move(text))}
  {
    // Reads the members, since the parameters have been moved from.
    what_ = context_ + ": " + category_ + ": " + text_;
  }
}
