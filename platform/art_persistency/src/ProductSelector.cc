/*
 * Decides from an ordered list of keep and drop rules whether a product is kept. The constructor
 * parses each command into a rule with four wildcard fields, or with one for a plain "*", and
 * throws on any other form. keeps() lets the last matching rule win, so general commands come
 * first and exceptions after them.
 */
#include "art_persistency/ProductSelector.h"

#include "canvas/Utilities/Exception.h"

#include <sstream>

using art::eventfile::ProductSelector;

namespace {

  std::vector<std::string> splitFields(std::string const& pattern)
  {
    // Empty fields are kept: "T_m__p" gives "T", "m", "" and "p", which is how a pattern asks for
    // an empty instance name.
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t at; (at = pattern.find('_', start)) != std::string::npos; start = at + 1)
      fields.push_back(pattern.substr(start, at - start));
    fields.push_back(pattern.substr(start));
    return fields;
  }

}

bool art::eventfile::wildcardMatch(std::string const& pattern, std::string const& text)
{
  // Greedy matching that backtracks only to the most recent '*', which is
  // enough because a later '*' can absorb whatever an earlier one would.
  std::size_t p = 0, t = 0;
  // starP is the latest '*' and starT the text index up to which it reaches. For "a*b" and "acbb"
  // the first b matches too early, so the star is stretched to cover "cb" and the last b completes
  // the match.
  std::size_t starP = std::string::npos, starT = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    }
    else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starT = t;
    }
    else if (starP != std::string::npos) {
      p = starP + 1;
      t = ++starT;
    }
    else {
      return false;
    }
  }
  // Stars left over at the end of the text match nothing.
  while (p < pattern.size() && pattern[p] == '*')
    ++p;
  return p == pattern.size();
}

ProductSelector::ProductSelector(std::vector<std::string> const& commands)
{
  // An empty command list acts as "keep *".
  if (commands.empty())
    rules_.push_back(Rule{true, {"*"}});
  for (auto const& command : commands) {
    std::istringstream words{command};
    std::string action, pattern, extra;
    words >> action >> pattern;
    bool const wellFormed = (action == "keep" || action == "drop") && !pattern.empty() && !(words >> extra);
    auto fields = splitFields(pattern);
    if (!wellFormed || !(fields.size() == 4 || pattern == "*")) {
      throw Exception{errors::Configuration}
        << "output command '" << command << "' is not of the form 'keep|drop PATTERN' with PATTERN '*' or "
        << "FriendlyClassName_moduleLabel_instanceName_processName\n";
    }
    rules_.push_back(Rule{action == "keep", std::move(fields)});
  }
}

bool ProductSelector::keeps(std::string const& friendlyClassName,
                            std::string const& moduleLabel,
                            std::string const& instanceName,
                            std::string const& processName) const
{
  std::string const* const names[] = {&friendlyClassName, &moduleLabel, &instanceName, &processName};
  auto const matches = [&names](Rule const& rule) {
    // The constructor lets a single field through only when it is "*".
    if (rule.fields.size() == 1)
      return true;
    for (std::size_t i = 0; i < 4; ++i)
      if (!wildcardMatch(rule.fields[i], *names[i]))
        return false;
    return true;
  };
  for (auto rule = rules_.rbegin(); rule != rules_.rend(); ++rule)
    if (matches(*rule))
      return rule->keep;
  // A product that no rule matches is dropped, so a list of drop commands alone keeps nothing.
  return false;
}
