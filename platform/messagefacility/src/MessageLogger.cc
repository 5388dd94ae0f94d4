/*
 * Turns streamed values into finished messages and lays out their text. A builder compares its
 * severity with the lowest threshold when constructed, collects text only if it passes, and on
 * destruction adds the calling thread's context and hands the result to emit(). The context is a
 * thread-local value that ScopedContext guards swap in and out, so they must end in reverse order
 * on the thread that made them. ScopedCapture registers itself with the destinations and guards
 * its own list, since several threads may log while a test reads it.
 */
#include "messagefacility/MessageLogger/MessageLogger.h"
#include "messagefacility/MessageLogger/MessageCapture.h"
#include "messagefacility/MessageLogger/MessageContext.h"

#include "Emit.h"

#include "cetlib_except/exception.h"

#include <algorithm>
#include <cctype>

namespace mf {

namespace {

thread_local MessageContext t_context;

std::string lowered(std::string text)
{
  // Taking unsigned char matters: std::tolower is undefined for negative values other than EOF.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The header's severity mark: "%MSG-i" for Info, and so on.
char severityLetter(Severity s) { return static_cast<char>(std::tolower(static_cast<unsigned char>(severityName(s)[0]))); }

} // namespace

char const* severityName(Severity s)
{
  switch (s) {
    case Severity::Debug: return "Debug";
    case Severity::Info: return "Info";
    case Severity::Warning: return "Warning";
    case Severity::Error: return "Error";
  }
  return "Unknown";
}

Severity severityFromName(std::string const& name)
{
  std::string const wanted = lowered(name);
  for (Severity s : {Severity::Debug, Severity::Info, Severity::Warning, Severity::Error})
    if (wanted == lowered(severityName(s)))
      return s;
  throw cet::exception("Configuration") << "unknown message severity \"" << name
                                        << "\" (expected DEBUG, INFO, WARNING or ERROR)";
}

std::string formatted(CapturedMessage const& m)
{
  std::string out;
  if (!m.verbatim) {
    out = std::string{"%MSG-"} + severityLetter(m.severity) + ' ' + m.category + ": ";
    for (auto const* part : {&m.module, &m.transition, &m.position})
      if (!part->empty())
        out += ' ' + *part;
    // With no context the header ends in "category: "; this trims the space. The colon stops the
    // loop.
    while (out.back() == ' ')
      out.pop_back();
    out += '\n';
  }
  out += m.text;
  // Text such as "mean 0.5\n" gets no second newline, while an empty verbatim message becomes a
  // single one.
  if (out.empty() || out.back() != '\n')
    out += '\n';
  if (!m.verbatim)
    out += "%MSG\n";
  return out;
}

std::string to_string(MessagePosition const& p)
{
  using Depth = MessagePosition::Depth;
  std::string text;
  // Relies on the order None, Run, SubRun, Event: a SubRun position passes the first two tests and
  // fails the third.
  if (p.depth >= Depth::Run)
    text += "run: " + std::to_string(p.run);
  if (p.depth >= Depth::SubRun)
    text += " subRun: " + std::to_string(p.subRun);
  if (p.depth >= Depth::Event)
    text += " event: " + std::to_string(p.event);
  return text;
}

ScopedContext::ScopedContext(MessageContext const& context) : previous_{t_context} { t_context = context; }

ScopedContext::~ScopedContext() { t_context = previous_; }

MessageContext const& currentContext() { return t_context; }

namespace detail {

MessageBuilder::MessageBuilder(Severity severity, std::string const& category, bool verbatim)
  : severity_{severity}, category_{category}, verbatim_{verbatim}, enabled_{severity >= threshold()}
{}

MessageBuilder::~MessageBuilder()
{
  if (!enabled_)
    return;
  try {
    MessageContext const& c = t_context;
    // Context is read here, at destruction, and its views are copied into strings because a
    // captured message may outlive the texts behind them.
    emit(CapturedMessage{severity_, category_, text_.str(), verbatim_, std::string{c.module},
                         std::string{c.transition}, to_string(c.position)});
  }
  catch (...) {
    // A destructor must not throw; a message that cannot be written is lost.
  }
}

// std::endl is a function template, so the generic operator could not deduce its type; this
// signature selects the right instance.
MessageBuilder& MessageBuilder::operator<<(std::ostream& (*manipulator)(std::ostream&))
{
  if (enabled_)
    manipulator(text_);
  return *this;
}

MessageBuilder& MessageBuilder::operator<<(std::ios_base& (*manipulator)(std::ios_base&))
{
  if (enabled_)
    manipulator(text_);
  return *this;
}

} // namespace detail

ScopedCapture::ScopedCapture() { detail::pushCapture(this); }

// Unregistering takes the lock emit() holds while recording, so no record() is running when the
// members are destroyed.
ScopedCapture::~ScopedCapture() { detail::popCapture(this); }

std::vector<CapturedMessage> ScopedCapture::messages() const
{
  std::lock_guard<std::mutex> lock{mutex_};
  return messages_;
}

void ScopedCapture::record(CapturedMessage message)
{
  std::lock_guard<std::mutex> lock{mutex_};
  messages_.push_back(std::move(message));
}

} // namespace mf
