#ifndef ART_PERSISTENCY_TEST_PLUGINS_EVFTESTDATA_H
#define ART_PERSISTENCY_TEST_PLUGINS_EVFTESTDATA_H
// The fragment collections the event-file tests put and expect: fully
// determined by the event, the product instance and the shape, so a reader
// can tell whether it got exactly what the writer put. Every second fragment
// carries a metadata word.

#include "artdaq-core/Data/Fragment.hh"
#include "canvas/Persistency/Provenance/EventID.h"

#include <algorithm>
#include <iostream>
#include <string>

namespace evftest {

  struct Shape {
    std::size_t fragments;
    std::size_t words;
  };

  inline artdaq::Fragments fragmentsFor(art::EventID const& id, std::string const& instance, Shape shape)
  {
    std::uint64_t state = (std::uint64_t{id.run()} << 40) ^ (std::uint64_t{id.subRun()} << 20) ^ id.event();
    for (char c : instance)
      state = state * 131 + static_cast<unsigned char>(c);
    artdaq::Fragments fragments;
    for (std::size_t i = 0; i < shape.fragments; ++i) {
      artdaq::Fragment f{shape.words + i, id.event(), static_cast<artdaq::Fragment::fragment_id_t>(i), 7,
                         state};
      if (i % 2 == 0)
        f.setMetadata(state);
      for (auto* w = f.dataBegin(); w != f.dataEnd(); ++w)
        *w = (state = state * 6364136223846793005ull + 1442695040888963407ull);
      fragments.push_back(std::move(f));
    }
    return fragments;
  }

  // Fragment collections are equal when every fragment has the same words.
  inline bool sameWords(artdaq::Fragments const& a, artdaq::Fragments const& b)
  {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](artdaq::Fragment const& x, artdaq::Fragment const& y) { return x.raw() == y.raw(); });
  }

  // Lines "@ <who> <what>" on standard output, which the tests read back.
  inline void trace(std::string const& who, std::string const& what)
  {
    std::cout << "@ " << who << ' ' << what << std::endl;
  }

  inline std::string text(art::EventID const& id)
  {
    return std::to_string(id.run()) + ":" + std::to_string(id.subRun()) + ":" + std::to_string(id.event());
  }

}

#endif
