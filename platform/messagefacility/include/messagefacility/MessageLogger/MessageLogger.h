#ifndef MESSAGEFACILITY_MESSAGELOGGER_MESSAGELOGGER_H
#define MESSAGEFACILITY_MESSAGELOGGER_MESSAGELOGGER_H

// Categorised log messages:
//
//   mf::LogInfo("Category") << "text " << 42;
//
// The temporary collects the text and emits it as one message when it is
// destroyed, headed by its severity and category ("%MSG-Info Category: text").
// LogVerbatim emits the text alone. Messages below the threshold (Info by
// default) are dropped. Messages go to standard error unless an output file
// is set or a test captures them (MessageCapture.h); emission is serialised,
// so messages from several threads never interleave.

#include <ostream>
#include <sstream>
#include <string>

namespace mf {

enum class Severity { Debug, Info, Warning, Error };

// "Debug", "Info", "Warning", "Error".
char const* severityName(Severity s);
// Reads a severity name in any letter case ("DEBUG", "info", "Warning");
// throws cet::exception "Configuration" for an unknown name.
Severity severityFromName(std::string const& name);

void setThreshold(Severity s);
Severity threshold();
// Appends messages to the file at `path` from now on (truncated first); an
// empty path returns to standard error. Throws cet::exception
// "Configuration" when the file cannot be opened.
void setOutputFile(std::string const& path);

namespace detail {

class MessageBuilder {
public:
  MessageBuilder(Severity severity, std::string const& category, bool verbatim);
  MessageBuilder(MessageBuilder const&) = delete;
  MessageBuilder& operator=(MessageBuilder const&) = delete;
  ~MessageBuilder();

  template <class T>
  MessageBuilder& operator<<(T const& x)
  {
    if (enabled_)
      text_ << x;
    return *this;
  }
  MessageBuilder& operator<<(std::ostream& (*manipulator)(std::ostream&));
  MessageBuilder& operator<<(std::ios_base& (*manipulator)(std::ios_base&));

private:
  Severity severity_;
  std::string category_;
  bool verbatim_;
  bool enabled_;
  std::ostringstream text_;
};

} // namespace detail

// One message of a fixed severity; Verbatim leaves out the heading.
template <Severity S, bool Verbatim>
class Logger : public detail::MessageBuilder {
public:
  explicit Logger(std::string const& category) : MessageBuilder{S, category, Verbatim} {}
};

using LogDebug = Logger<Severity::Debug, false>;
using LogInfo = Logger<Severity::Info, false>;
using LogWarning = Logger<Severity::Warning, false>;
using LogError = Logger<Severity::Error, false>;
using LogVerbatim = Logger<Severity::Info, true>;

} // namespace mf

#endif
