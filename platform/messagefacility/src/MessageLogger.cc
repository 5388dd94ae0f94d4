/*
 * Collects streamed text in a temporary object and passes it on as one whole message when that
 * object dies. The builder compares its severity with the atomic threshold at construction; if
 * enabled, its destructor hands the text to emit, which gives it to the newest capture or else
 * writes it to the open file or standard error. Captures register in the stack guarded by the
 * destination lock and protect their records with a lock of their own. Where both locks are held,
 * the destination's is taken first.
 */
#include "messagefacility/MessageLogger/MessageLogger.h"
#include "messagefacility/MessageLogger/MessageCapture.h"

#include "cetlib_except/exception.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <fstream>
#include <iostream>
#include <mutex>

namespace mf {

namespace {

// Where messages go. One lock guards the destination and the capture stack,
// so that each message is written whole.
struct Destination {
  std::mutex mutex;
  std::ofstream file; // used when open, standard error otherwise
  std::vector<ScopedCapture*> captures;
};

Destination& destination()
{
  static Destination* d = new Destination; // never destroyed: logging may run during exit
  return *d;
}

std::atomic<Severity> g_threshold{Severity::Info};

void emit(Severity severity, std::string const& category, std::string const& text, bool verbatim)
{
  Destination& d = destination();
  std::lock_guard<std::mutex> lock{d.mutex};
  // A capture gets the raw text, without heading or added newline. Its destructor needs the lock
  // held here, so it cannot go away during record().
  if (!d.captures.empty()) {
    d.captures.back()->record(CapturedMessage{severity, category, text});
    return;
  }
  std::string line = verbatim ? text : "%MSG-" + std::string{severityName(severity)} + " " + category + ": " + text;
  // An empty verbatim message has no last character, so emptiness is tested before back(); it
  // comes out as a bare newline.
  if (line.empty() || line.back() != '\n')
    line += '\n';
  std::ostream& out = d.file.is_open() ? static_cast<std::ostream&>(d.file) : std::cerr;
  out << line << std::flush;
}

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
  std::string lower = name;
  // std::tolower is undefined for negative char values, so the lambda takes each character as
  // unsigned char.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  for (Severity s : {Severity::Debug, Severity::Info, Severity::Warning, Severity::Error}) {
    std::string candidate = severityName(s);
    std::transform(candidate.begin(), candidate.end(), candidate.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower == candidate)
      return s;
  }
  throw cet::exception("Configuration") << "unknown message severity \"" << name
                                        << "\" (expected DEBUG, INFO, WARNING or ERROR)";
}

void setThreshold(Severity s) { g_threshold = s; }

Severity threshold() { return g_threshold; }

void setOutputFile(std::string const& path)
{
  Destination& d = destination();
  std::lock_guard<std::mutex> lock{d.mutex};
  // The old file is closed before the new one is opened, so after a failed open messages go to
  // standard error, not to the previous file.
  if (d.file.is_open())
    d.file.close();
  if (path.empty())
    return;
  d.file.clear();
  d.file.open(path, std::ios::out | std::ios::trunc);
  if (!d.file.is_open())
    throw cet::exception("Configuration") << "cannot open message file \"" << path << "\"";
}

namespace detail {

// The threshold is read once, so a later setThreshold does not affect a message already under
// construction.
MessageBuilder::MessageBuilder(Severity severity, std::string const& category, bool verbatim)
  : severity_{severity}, category_{category}, verbatim_{verbatim}, enabled_{severity >= g_threshold.load()}
{}

MessageBuilder::~MessageBuilder()
{
  if (!enabled_)
    return;
  try {
    emit(severity_, category_, text_.str(), verbatim_);
  }
  catch (...) {
    // A destructor must not throw; a message that cannot be written is lost.
  }
}

// std::endl is a function template, from which the generic operator<< cannot deduce its T; this
// overload gives it a definite type.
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

ScopedCapture::ScopedCapture()
{
  Destination& d = destination();
  std::lock_guard<std::mutex> lock{d.mutex};
  d.captures.push_back(this);
}

ScopedCapture::~ScopedCapture()
{
  Destination& d = destination();
  std::lock_guard<std::mutex> lock{d.mutex};
  // Erases this capture wherever it stands in the stack, so captures need not end in reverse
  // order.
  d.captures.erase(std::remove(d.captures.begin(), d.captures.end(), this), d.captures.end());
}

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
