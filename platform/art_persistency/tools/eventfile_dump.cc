// eventfile-dump FILE: what an event file holds. One line per run, subrun
// and event, and under each event one line per product with its name and
// the bytes it takes in the file:
//
//   run 1
//   run 1 subrun 0
//   run 1 subrun 0 event 1
//       artdaq::Fragments_daq__DAQ  96056 bytes
//
// A file that turns out to be damaged is reported after what could be read,
// with the exit status 1.

#include "OneArgumentTool.h"
#include "art_persistency/EventFileReader.h"

#include <iostream>

namespace {

  void dump(char const* fileName)
  {
    art::eventfile::EventFileReader reader{fileName};
    std::uint64_t runs = 0, subRuns = 0, events = 0, productBytes = 0;
    while (auto const* entry = reader.next()) {
      auto const& id = entry->id;
      switch (entry->type) {
      case art::eventfile::FileEntry::Type::Run:
        ++runs;
        std::cout << "run " << id.run() << '\n';
        break;
      case art::eventfile::FileEntry::Type::SubRun:
        ++subRuns;
        std::cout << "run " << id.run() << " subrun " << id.subRun() << '\n';
        break;
      case art::eventfile::FileEntry::Type::Event:
        ++events;
        std::cout << "run " << id.run() << " subrun " << id.subRun() << " event " << id.event() << '\n';
        for (auto const& p : entry->products) {
          productBytes += p.size;
          std::cout << "    " << p.branchName() << "  " << p.size << " bytes\n";
        }
        break;
      }
    }
    std::cout << fileName << ": " << runs << " runs, " << subRuns << " subruns, " << events << " events, "
              << productBytes << " bytes of products\n";
  }

}

int main(int argc, char** argv)
{
  char const* const usage = "usage: eventfile-dump FILE\n"
                            "Lists every run, subrun and event of an event file and each event's products\n"
                            "(FriendlyClassName_moduleLabel_instanceName_processName) with their stored size.\n";
  return art::eventfile::runOneArgumentTool(argc, argv, "eventfile-dump", usage,
                                            [](std::string const& file) { dump(file.c_str()); });
}
