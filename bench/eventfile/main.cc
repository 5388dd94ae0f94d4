// Writes and reads an event file of fragment products and reports the
// throughput of each direction in MB/s (10^6 bytes of file per second).
//
//   bench-eventfile [--events N] [--fragments F] [--samples S] [--repeat R] [--dir D] [--json]
//
// Each event holds one artdaq::Fragments product of F fragments with S 16-bit
// samples each (four to a word). Writing includes the final flush to disk
// and rename; reading rebuilds every product. The best of R rounds is kept,
// so the numbers describe the format's own cost rather than a busy machine.

#include "art_persistency/EventFileReader.h"
#include "art_persistency/EventFileWriter.h"
#include "artdaq-core/Data/Fragment.hh"
#include "canvas/Persistency/Common/EDProduct.h"
#include "canvas/Persistency/Provenance/BranchDescription.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

  struct Options {
    unsigned events = 200;
    unsigned fragments = 3;
    unsigned samples = 16000;
    unsigned repeat = 3;
    std::string dir;
    bool json = false;
    bool help = false;
  };

  char const* const kUsage =
    "usage: bench-eventfile [--events N] [--fragments F] [--samples S] [--repeat R] [--dir D] [--json]\n"
    "Writes and reads an event file of fragment products (default 200 events x 3 fragments x\n"
    "16000 samples, best of 3 rounds, in $TMPDIR or /tmp) and reports the rates in MB/s.\n";

  // A command line that cannot be read.
  struct UsageError : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
  };

  // Accepts 1 to 100,000,000. Text such as "12x" leaves end short of the terminator, and empty
  // text yields 0, so both are refused. The minus sign needs its own test because strtoul accepts
  // it and wraps the value around. The upper limit also catches overflow, where strtoul returns
  // its maximum, and keeps the cast within unsigned.
  unsigned positive(char const* name, char const* text)
  {
    char* end = nullptr;
    unsigned long const value = std::strtoul(text, &end, 10);
    if (*text == '-' || *end != '\0' || value == 0 || value > 100'000'000)
      throw UsageError(std::string{name} + " needs a positive count, got '" + text + "'");
    return static_cast<unsigned>(value);
  }

  Options parse(int argc, char** argv)
  {
    Options o;
    char const* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    o.dir = tmp && *tmp ? tmp : "/tmp";
    for (int i = 1; i < argc; ++i) {
      std::string const arg = argv[i];
      // Moves i on to the value, which the loop then skips; an option in last place has none and
      // is refused. When an option is repeated, the last one wins.
      auto value = [&]() -> char const* {
        if (i + 1 == argc)
          throw UsageError(arg + " needs a value");
        return argv[++i];
      };
      if (arg == "--events") o.events = positive("--events", value());
      else if (arg == "--fragments") o.fragments = positive("--fragments", value());
      else if (arg == "--samples") o.samples = positive("--samples", value());
      else if (arg == "--repeat") o.repeat = positive("--repeat", value());
      else if (arg == "--dir") o.dir = value();
      else if (arg == "--json") o.json = true;
      else if (arg == "--help" || arg == "-h") o.help = true;
      else throw UsageError("unknown option " + arg);
    }
    return o;
  }

  // F fragments of digitised-looking samples: 12-bit values around a baseline.
  artdaq::Fragments makeFragments(Options const& o, unsigned event)
  {
    // Rounds up to whole words: 16000 samples take 4000 words and 5 take 2. All four slots of the
    // last word are filled, so there is no blank padding.
    std::size_t const words = (std::size_t{o.samples} + 3) / 4;
    // Seeded from the event number, so that events differ from one another but each run writes the
    // same data.
    std::uint64_t state = 0x2545F4914F6CDD1Dull ^ event;
    artdaq::Fragments fragments;
    for (unsigned f = 0; f < o.fragments; ++f) {
      artdaq::Fragment fragment{words, event, static_cast<artdaq::Fragment::fragment_id_t>(f), 1, event};
      for (auto* w = fragment.dataBegin(); w != fragment.dataEnd(); ++w) {
        std::uint64_t word = 0;
        for (int s = 0; s < 4; ++s) {
          // A linear congruential step that relies on unsigned arithmetic wrapping modulo 2^64.
          // Six of its upper bits, 0 to 63, are added to the baseline, so samples lie between 2048
          // and 2111. Sample 0 goes into the lowest 16 bits of the word.
          state = state * 6364136223846793005ull + 1442695040888963407ull;
          word |= ((2048 + ((state >> 33) & 0x3F)) & 0xFFF) << (16 * s);
        }
        *w = word;
      }
      fragments.push_back(std::move(fragment));
    }
    return fragments;
  }

  double secondsSince(std::chrono::steady_clock::time_point start)
  {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

  // Seconds to write the file; the products are made before the clock starts.
  double writeFile(Options const& o, std::string const& path, std::uint64_t& bytes)
  {
    art::BranchDescription const description{typeid(artdaq::Fragments), "daq", "", "BENCH"};
    std::vector<art::Wrapper<artdaq::Fragments>> products;
    // At most 16 distinct products are made and then used in turn, so event 16 carries product 0
    // again. This bounds memory for long runs, and as o.events is at least 1 the modulo below
    // never divides by zero.
    for (unsigned e = 0; e < std::min(o.events, 16u); ++e)
      products.emplace_back(std::make_unique<artdaq::Fragments>(makeFragments(o, e)));
    // Starts before the writer is constructed and stops after close, so opening and finishing the
    // file are part of the figure.
    auto const start = std::chrono::steady_clock::now();
    art::eventfile::EventFileWriter writer{path};
    for (unsigned e = 0; e < o.events; ++e) {
      std::vector<art::eventfile::OutputProduct> const out{{&description, &products[e % products.size()]}};
      writer.writeEvent(art::EventID{1, 0, e + 1}, art::Timestamp{e}, out);
    }
    writer.close();
    double const seconds = secondsSince(start);
    bytes = writer.bytesWritten();
    return seconds;
  }

  // Seconds to read the file and rebuild every product.
  double readFile(std::string const& path, unsigned expectedEvents)
  {
    auto const start = std::chrono::steady_clock::now();
    art::eventfile::EventFileReader reader{path};
    unsigned events = 0;
    while (auto const* entry = reader.next()) {
      // The rebuilt products are discarded, as only the time to make them is wanted.
      for (auto const& p : entry->products)
        reader.readProduct(p);
      // Only entries of type Event add one; the reader may return others.
      events += entry->type == art::eventfile::FileEntry::Type::Event;
    }
    double const seconds = secondsSince(start);
    // Checked after the clock has stopped. A rate for a file that came back with a different
    // number of events would mean nothing.
    if (events != expectedEvents)
      throw std::runtime_error("read " + std::to_string(events) + " events, wrote " + std::to_string(expectedEvents));
    return seconds;
  }

}

int main(int argc, char** argv)
{
  Options o;
  try {
    o = parse(argc, argv);
  }
  catch (UsageError const& e) {
    // Status 2 marks a command line that can't be read; a failure during the run itself ends with
    // 1.
    std::cerr << "bench-eventfile: " << e.what() << "\n\n" << kUsage;
    return 2;
  }
  if (o.help) {
    std::cout << kUsage;
    return 0;
  }
  try {
    // The process id separates runs that share a directory.
    std::string const path = o.dir + "/bench-eventfile." + std::to_string(::getpid()) + ".evt";
    std::uint64_t bytes = 0;
    // Larger than any real time, so the first round replaces both. There is at least one round,
    // because parse refuses a repeat count of 0.
    double bestWrite = 1e300, bestRead = 1e300;
    for (unsigned r = 0; r < o.repeat; ++r) {
      // The write must come first, as the read takes the file it has just made. Each round writes
      // the same events, so the byte count of the last one serves for the best of either
      // direction.
      bestWrite = std::min(bestWrite, writeFile(o, path, bytes));
      bestRead = std::min(bestRead, readFile(path, o.events));
    }
    std::remove(path.c_str());

    // The rates divide the size of the file by the shortest time: 20 MB written in 0.05 s is 400
    // MB/s.
    double const mb = static_cast<double>(bytes) / 1e6;
    if (o.json) {
      // ordered_json keeps the keys in the order given here, where plain json would sort them.
      nlohmann::ordered_json const report = {
        {"events", o.events},          {"fragments_per_event", o.fragments},
        {"samples_per_fragment", o.samples}, {"file_bytes", bytes},
        {"write_mb_per_s", mb / bestWrite}, {"read_mb_per_s", mb / bestRead},
        {"write_events_per_s", o.events / bestWrite}, {"read_events_per_s", o.events / bestRead}};
      std::cout << report.dump(2) << '\n';
    }
    else {
      std::printf("event file: %u events x %u fragments x %u samples, %.1f MB, best of %u\n", o.events,
                  o.fragments, o.samples, mb, o.repeat);
      std::printf("%-6s %10s %12s %10s\n", "phase", "MB/s", "events/s", "seconds");
      std::printf("%-6s %10.1f %12.0f %10.4f\n", "write", mb / bestWrite, o.events / bestWrite, bestWrite);
      std::printf("%-6s %10.1f %12.0f %10.4f\n", "read", mb / bestRead, o.events / bestRead, bestRead);
    }
    return 0;
  }
  catch (std::exception const& e) {
    std::cerr << "bench-eventfile: " << e.what() << '\n';
    return 1;
  }
}
