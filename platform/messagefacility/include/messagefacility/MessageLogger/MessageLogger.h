#ifndef MESSAGEFACILITY_MESSAGELOGGER_MESSAGELOGGER_H
#define MESSAGEFACILITY_MESSAGELOGGER_MESSAGELOGGER_H

// Categorised log messages:
//
//   mf::LogInfo("Category") << "text " << 42;
//
// The temporary collects the text and emits it as one message when it is
// destroyed. A message is written with a header line giving its severity and
// category and, while the framework runs a module, the module's type and
// label, the transition and the run, subrun and event (MessageContext.h);
// then the text and a closing "%MSG":
//
//   %MSG-i STATS:  KT30ExpCompress:pod1720 endRun run: 1
//   <text>
//   %MSG
//
// LogVerbatim emits the text alone. Each destination drops the messages
// below its threshold (Info by default) and those of a category over its
// limit. Without configuration there is one destination, standard error;
// a test can capture messages instead (MessageCapture.h). Emission is
// serialised, so messages from several threads never interleave.

#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace mf {

enum class Severity { Debug, Info, Warning, Error };

// "Debug", "Info", "Warning", "Error".
char const* severityName(Severity s);
// Reads a severity name in any letter case ("DEBUG", "info", "Warning");
// throws cet::exception "Configuration" for an unknown name.
Severity severityFromName(std::string const& name);

// Where messages go and which of them.
struct DestinationConfig {
  enum class Kind { StandardOutput, StandardError, File };
  Kind kind{Kind::StandardError};
  std::string fileName; // for a File
  bool append{false};   // a File is truncated unless appended to
  Severity threshold{Severity::Info};
  // How many messages of a category are written; later ones are dropped.
  // Negative: no limit; 0 turns the category off.
  int defaultLimit{-1};
  std::map<std::string, int> categoryLimits; // overrides defaultLimit
};

// Replaces every destination. Files are opened first: when one cannot be,
// cet::exception "Configuration" names it and the destinations stay as
// they were.
void setDestinations(std::vector<DestinationConfig> const& destinations);

// Shortcuts over the destinations: setThreshold gives every destination
// that threshold; setOutputFile makes one file destination of `path`
// (truncated first), or standard error again for an empty path, keeping
// the threshold of the first destination.
void setThreshold(Severity s);
void setOutputFile(std::string const& path);
// The lowest threshold of any destination: what a message needs to be built.
Severity threshold();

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

// One message of a fixed severity; Verbatim leaves out the header.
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
