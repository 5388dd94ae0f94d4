// bench-framework: events per second through jobs of empty modules.
//
// Each scenario runs a whole job in this process (EmptyEvent source, the
// scenario's modules) and times the event loop alone, construction
// excluded; the best of --repeat runs is reported, as events per second
// and microseconds per event and per module call.
//
//   bench-framework [--events N] [--repeat R] [--json]

#include "art/Framework/Art/EventProcessor.h"
#include "fhiclcpp/make_ParameterSet.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {
  // One row of the report; the counts become the labels p0, p1, f0, a0 and so on in jobText.
  struct Scenario {
    std::string name;
    int producers;
    int filters;
    int analyzers;
    bool analyzersRead;  // analyzers look up the first producer's product
  };

  // Writes the job as FHiCL text: producers and filters share the trigger path t, analyzers go on
  // the end path e. For 2 producers, 1 filter and 1 analyzer the paths read t: [p0, p1, f0] and e:
  // [a0]; with no modules both lists are empty.
  std::string jobText(Scenario const& s, long long events)
  {
    std::ostringstream fcl;
    fcl << "process_name: BENCH\n"
        << "services: { message: { threshold: \"Error\" } }\n"
        << "source: { module_type: EmptyEvent maxEvents: " << events
        << " numberEventsInSubRun: 1000 numberEventsInRun: 10000 }\n"
        << "physics: {\n  producers: {\n";
    for (int i = 0; i < s.producers; ++i)
      fcl << "    p" << i << ": { module_type: BenchProducer }\n";
    fcl << "  }\n  filters: {\n";
    for (int i = 0; i < s.filters; ++i)
      fcl << "    f" << i << ": { module_type: BenchFilter }\n";
    fcl << "  }\n  analyzers: {\n";
    // A product is named only if p0 exists, so analyzersRead has no effect in a scenario without
    // producers.
    for (int i = 0; i < s.analyzers; ++i)
      fcl << "    a" << i << ": { module_type: BenchAnalyzer"
          << (s.analyzersRead && s.producers > 0 ? " product: \"p0\"" : "") << " }\n";
    fcl << "  }\n  t: [";
    for (int i = 0; i < s.producers; ++i)
      fcl << (i ? ", " : "") << "p" << i;
    for (int i = 0; i < s.filters; ++i)
      fcl << (i || s.producers ? ", " : "") << "f" << i;
    fcl << "]\n  e: [";
    for (int i = 0; i < s.analyzers; ++i)
      fcl << (i ? ", " : "") << "a" << i;
    fcl << "]\n}\n";
    return fcl.str();
  }

  // Seconds of the best event loop of `repeat` jobs.
  double bestLoopSeconds(Scenario const& s, long long events, int repeat)
  {
    auto const job = fhicl::make_ParameterSet_from_string(jobText(s, events));
    double best = 0;
    // A processor keeps its source and event count, so each run needs a new one. Construction
    // falls before the clock starts and destruction after it stops; beginJob, run and subrun
    // changes, endJob and the summary are inside the measured call.
    for (int r = 0; r < repeat; ++r) {
      art::EventProcessor processor{job};
      std::ostringstream summary;
      auto const start = std::chrono::steady_clock::now();
      processor.runToCompletion(summary);
      double const seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      // The first run sets best whatever it took, as the starting 0 would beat every real time.
      if (r == 0 || seconds < best)
        best = seconds;
    }
    return best;
  }

  // Requested help goes to standard output with status 0, a bad command line to standard error.
  [[noreturn]] void usage(int status)
  {
    (status ? std::cerr : std::cout) << "usage: bench-framework [--events N] [--repeat R] [--json]\n";
    std::exit(status);
  }
}

int main(int argc, char** argv)
{
  long long events = 200000;
  int repeat = 3;
  bool json = false;
  for (int i = 1; i < argc; ++i) {
    std::string const a = argv[i];
    // An option that lacks its value, such as a final --events, fails the i + 1 test and falls
    // through to usage(2).
    if (a == "--json")
      json = true;
    else if (a == "--events" && i + 1 < argc)
      events = std::atoll(argv[++i]);
    else if (a == "--repeat" && i + 1 < argc)
      repeat = std::atoi(argv[++i]);
    else if (a == "--help" || a == "-h")
      usage(0);
    else
      usage(2);
  }
  // atoll and atoi return 0 for text that doesn't begin with a number, so this also rejects
  // "--events many".
  if (events <= 0 || repeat <= 0)
    usage(2);

  std::vector<Scenario> const scenarios{
    {"no modules", 0, 0, 0, false},
    {"1 producer", 1, 0, 0, false},
    {"10 producers", 10, 0, 0, false},
    {"1 filter", 0, 1, 0, false},
    {"1 analyzer", 0, 0, 1, false},
    {"5 producers, 1 filter, 5 reading analyzers", 5, 1, 5, true},
  };

  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  if (!json) {
    std::cout << "events per job: " << events << ", best of " << repeat << " jobs\n"
              << std::left << std::setw(46) << "scenario" << std::right << std::setw(16) << "events/s"
              << std::setw(14) << "us/event" << std::setw(18) << "us/module call" << '\n';
  }
  try {
    for (auto const& s : scenarios) {
      double const seconds = bestLoopSeconds(s, events, repeat);
      int const modules = s.producers + s.filters + s.analyzers;
      // With 200000 events in 0.5 s: 2.5 us per event, 400000 events/s, and over 11 modules about
      // 0.227 us per module call.
      double const perEvent = seconds / static_cast<double>(events) * 1e6;
      double const rate = static_cast<double>(events) / seconds;
      if (json) {
        // With no modules the per-call figure is null, which avoids a division by zero.
        rows.push_back({{"scenario", s.name},
                        {"modules", modules},
                        {"events", events},
                        {"seconds", seconds},
                        {"events_per_second", rate},
                        {"us_per_event", perEvent},
                        {"us_per_module_call", modules ? nlohmann::ordered_json(perEvent / modules) : nlohmann::ordered_json()}});
      }
      else {
        // setw holds for the next item only, so the last setw(18) pads whichever follows, the
        // number or the dash.
        std::cout << std::left << std::setw(46) << s.name << std::right << std::fixed << std::setprecision(0)
                  << std::setw(16) << rate << std::setprecision(3) << std::setw(14) << perEvent << std::setw(18);
        if (modules)
          std::cout << perEvent / modules;
        else
          std::cout << "-";
        std::cout << '\n' << std::defaultfloat;
      }
    }
  }
  catch (std::exception const& e) {
    std::cerr << "bench-framework: " << e.what() << '\n';
    return 1;
  }
  // JSON comes out as one document after the last scenario, so a failed job leaves none on
  // standard output.
  if (json)
    std::cout << nlohmann::ordered_json{{"benchmark", "framework"}, {"scenarios", rows}}.dump(2) << '\n';
  return 0;
}
