// eventfile-fuzz-seeds DIR: writes a few valid event files into DIR as the
// fuzzer's starting corpus: an empty file, runs and subruns without events,
// and events with fragment collections of several shapes. A DIR that is not
// a directory, or a file it cannot write, ends it with one line naming the
// path and exit status 1.

#include "../tools/OneArgumentTool.h"
#include "art_persistency/EventFileWriter.h"
#include "artdaq-core/Data/Fragment.hh"
#include "canvas/Persistency/Common/EDProduct.h"
#include "canvas/Persistency/Provenance/BranchDescription.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

  // Builds a collection of count fragments, each asked for with the given number of words.
  // Fragment i gets sequence id i + 1 and fragment id i, so they stay distinguishable within the
  // collection.
  art::Wrapper<artdaq::Fragments> fragments(std::size_t count, std::size_t words, bool metadata)
  {
    auto f = std::make_unique<artdaq::Fragments>();
    for (std::size_t i = 0; i < count; ++i) {
      artdaq::Fragment fragment{words, i + 1, static_cast<artdaq::Fragment::fragment_id_t>(i), 2, 77};
      // Metadata goes in before the data pointers are taken, since adding it can move the payload.
      if (metadata)
        fragment.setMetadata(std::uint64_t{0xABCD});
      // Each fragment is filled with its own multiple of the pattern: 0x0123456789ABCDEF in the
      // first, 0x02468ACF13579BDE in the second. Without payload words the loop does nothing.
      for (auto* w = fragment.dataBegin(); w != fragment.dataEnd(); ++w)
        *w = 0x0123456789ABCDEFull * (i + 1);
      f->push_back(std::move(fragment));
    }
    return art::Wrapper<artdaq::Fragments>{std::move(f)};
  }

  void writeSeeds(std::string const& dir)
  {
    art::BranchDescription const daq{typeid(artdaq::Fragments), "daq", "", "SEED"};
    art::BranchDescription const tpc{typeid(artdaq::Fragments), "daq", "TPC", "SEED"};
    {
      art::eventfile::EventFileWriter w{dir + "/empty.evt"};
      w.close();
    }
    {
      art::eventfile::EventFileWriter w{dir + "/runs.evt"};
      w.beginRun(art::RunID{1});
      w.beginSubRun(art::SubRunID{1, 0});
      w.beginSubRun(art::SubRunID{1, 1});
      w.beginRun(art::RunID{2});
      w.close();
    }
    {
      art::eventfile::EventFileWriter w{dir + "/events.evt"};
      auto const a = fragments(2, 3, true);
      auto const b = fragments(1, 0, false);
      auto const none = fragments(0, 0, false);
      w.writeEvent(art::EventID{1, 0, 1}, art::Timestamp{5}, {{&daq, &a}, {&tpc, &b}});
      w.writeEvent(art::EventID{1, 0, 2}, art::Timestamp{6}, {{&daq, &none}});
      w.writeEvent(art::EventID{1, 1, 3}, art::Timestamp{7}, {});
      w.close();
    }
  }

}

int main(int argc, char** argv)
{
  char const* const usage = "usage: eventfile-fuzz-seeds DIR\n"
                            "Writes a few valid event files into the existing directory DIR, the starting\n"
                            "corpus of the event-file reader's fuzz harness.\n";
  return art::eventfile::runOneArgumentTool(argc, argv, "eventfile-fuzz-seeds", usage, [](std::string const& dir) {
    struct stat st{};
    bool const found = ::stat(dir.c_str(), &st) == 0;
    if (!found || !S_ISDIR(st.st_mode)) {
      throw std::runtime_error{"cannot write seeds into '" + dir +
                               "': " + (found ? "not a directory" : std::strerror(errno))};
    }
    writeSeeds(dir);
  });
}
