/*
 * Converts a tag between its colon-separated text and its three parts. Parsing does not check that
 * a label is present, so empty text gives an empty tag.
 */
#include "canvas/Utilities/InputTag.h"

#include "canvas/Utilities/Exception.h"

#include <ostream>
#include <utility>
#include <vector>

namespace art {
  InputTag::InputTag(std::string const& text)
  {
    // One empty string to start with, not the text "1". Each colon opens another part, so
    // "daq::DAQ" gives "daq", "" and "DAQ".
    std::vector<std::string> parts{1};
    for (char c : text) {
      if (c == ':')
        parts.emplace_back();
      else
        parts.back() += c;
    }
    if (parts.size() > 3) {
      throw Exception{errors::Configuration}
        << "input tag '" << text << "' has more than three ':'-separated parts\n";
    }
    parts.resize(3);
    label_ = std::move(parts[0]);
    instance_ = std::move(parts[1]);
    process_ = std::move(parts[2]);
  }

  InputTag::InputTag(char const* text) : InputTag{std::string{text}} {}

  InputTag::InputTag(std::string label, std::string instance, std::string process)
    : label_{std::move(label)}, instance_{std::move(instance)}, process_{std::move(process)}
  {}

  std::string InputTag::encode() const
  {
    std::string text = label_;
    // An empty instance still needs its colon when a process follows; otherwise the process would
    // be parsed back as the instance.
    if (!instance_.empty() || !process_.empty())
      text += ':' + instance_;
    if (!process_.empty())
      text += ':' + process_;
    return text;
  }

  std::ostream& operator<<(std::ostream& os, InputTag const& tag) { return os << tag.encode(); }
}
