// The destinations of messages and the one lock that writes each message
// whole: the configured destinations, or a capture while a test holds one.

#include "Emit.h"

#include "cetlib_except/exception.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>

namespace mf {

namespace {

// One output and its running counts. The counts live beside the file, so installing new
// destinations starts every category again from zero.
struct Destination {
  DestinationConfig config;
  std::unique_ptr<std::ofstream> file; // for a File
  std::map<std::string, int> written;  // messages written, per category

  std::ostream& stream()
  {
    switch (config.kind) {
      case DestinationConfig::Kind::StandardOutput: return std::cout;
      case DestinationConfig::Kind::StandardError: return std::cerr;
      case DestinationConfig::Kind::File: break;
    }
    return *file;
  }

  // Counts the message in when it passes the threshold and its category's limit.
  bool takes(CapturedMessage const& m)
  {
    if (m.severity < config.threshold)
      return false;
    auto const limit = config.categoryLimits.find(m.category);
    int const allowed = limit == config.categoryLimits.end() ? config.defaultLimit : limit->second;
    // A negative limit returns before counting, so the map only gains entries for limited
    // categories.
    if (allowed < 0)
      return true;
    int& count = written[m.category];
    // With a limit of 2, the first two messages find 0 and 1 and pass; the third finds 2 and is
    // dropped. A limit of 0 refuses the first.
    if (count >= allowed)
      return false;
    ++count;
    return true;
  }
};

// The mutex guards both lists. Captures are not owned; each pointer stays only while its
// ScopedCapture lives, the newest at the back.
struct State {
  std::mutex mutex;
  std::vector<Destination> destinations;
  std::vector<ScopedCapture*> captures;
};

State& state()
{
  static State* s = [] {
    auto* fresh = new State; // never destroyed: logging may run during exit
    fresh->destinations.push_back(Destination{DestinationConfig{}, nullptr, {}});
    return fresh;
  }();
  return *s;
}

// Atomic so that threshold() can be read for each new message without the lock. Code that changes
// a destination's threshold must update it too.
std::atomic<Severity> g_lowestThreshold{Severity::Info};

Destination open(DestinationConfig const& config)
{
  Destination d{config, nullptr, {}};
  if (config.kind == DestinationConfig::Kind::File) {
    d.file = std::make_unique<std::ofstream>(config.fileName, config.append ? std::ios::app : std::ios::trunc);
    if (!d.file->is_open())
      throw cet::exception("Configuration") << "cannot open message file \"" << config.fileName << "\"";
  }
  return d;
}

// With the lock held.
void install(State& s, std::vector<Destination> destinations)
{
  s.destinations = std::move(destinations);
  // Starting from the highest severity lets any threshold lower it; an empty list leaves Error.
  Severity lowest = Severity::Error;
  for (auto const& d : s.destinations)
    lowest = std::min(lowest, d.config.threshold);
  g_lowestThreshold = lowest;
}

} // namespace

void setDestinations(std::vector<DestinationConfig> const& configs)
{
  std::vector<Destination> opened;
  // Files are opened into a local list before the lock is taken, so a throw here leaves the
  // installed destinations untouched.
  for (auto const& config : configs)
    opened.push_back(open(config));
  State& s = state();
  std::lock_guard<std::mutex> lock{s.mutex};
  install(s, std::move(opened));
}

void setThreshold(Severity severity)
{
  State& s = state();
  std::lock_guard<std::mutex> lock{s.mutex};
  for (auto& d : s.destinations)
    d.config.threshold = severity;
  g_lowestThreshold = severity;
}

void setOutputFile(std::string const& path)
{
  DestinationConfig config;
  {
    // This scope must release the lock before setDestinations takes it again: the mutex is not
    // recursive.
    State& s = state();
    std::lock_guard<std::mutex> lock{s.mutex};
    if (!s.destinations.empty())
      config.threshold = s.destinations.front().config.threshold;
  }
  if (!path.empty()) {
    config.kind = DestinationConfig::Kind::File;
    config.fileName = path;
  }
  setDestinations({config});
}

Severity threshold() { return g_lowestThreshold; }

namespace detail {

void emit(CapturedMessage const& message)
{
  State& s = state();
  std::lock_guard<std::mutex> lock{s.mutex};
  // A capture bypasses takes(), so captured messages use up no category limit.
  if (!s.captures.empty()) {
    s.captures.back()->record(message);
    return;
  }
  std::string text;
  for (auto& d : s.destinations) {
    if (!d.takes(message))
      continue;
    // Formatted once, for the first destination that takes the message. The result ends in a
    // newline, so empty means not made yet.
    if (text.empty())
      text = formatted(message);
    d.stream() << text << std::flush;
  }
}

void pushCapture(ScopedCapture* capture)
{
  State& s = state();
  std::lock_guard<std::mutex> lock{s.mutex};
  s.captures.push_back(capture);
}

void popCapture(ScopedCapture* capture)
{
  State& s = state();
  std::lock_guard<std::mutex> lock{s.mutex};
  // Erasing by value removes the right capture even if it is not the newest.
  s.captures.erase(std::remove(s.captures.begin(), s.captures.end(), capture), s.captures.end());
}

} // namespace detail

} // namespace mf
