// Compares the fragments a decompressor rebuilt with the ones fed to the
// job (see ModuleFeed.h): header and samples; counts every one that differs.

#include "bench/compression/ModuleFeed.h"
#include "Data/V172xFragment.h"

#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "canvas/Utilities/InputTag.h"
#include "fhiclcpp/ParameterSet.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace quarlen::bench {

class BenchFragmentCompare : public art::EDAnalyzer {
public:
  explicit BenchFragmentCompare(fhicl::ParameterSet const& p)
    : art::EDAnalyzer{p}, rebuilt_{p.get<std::string>("rebuilt")} {}

  void analyze(art::Event const& e) override {
    // The event number is the key: the feed module fetches its fragments with the same call, so
    // both sides refer to the same input.
    FeedEvent const& fed = feedEvent(e.event());
    FeedEvent const& rebuilt = *e.getValidHandle<FeedEvent>(rebuilt_);
    // A differing count is one mismatch for the whole event; pairing by index below needs equal
    // lengths.
    if (rebuilt.size() != fed.size()) {
      countMismatch();
      return;
    }
    for (std::size_t i = 0; i < fed.size(); ++i) {
      kt30::V172xFragment const a(fed[i]), b(rebuilt[i]);
      // The size tests come first so that memcmp stays within both payloads; a fragment under 16
      // bytes counts as differing. The four-iterator std::equal also fails when the sample counts
      // differ.
      bool const same = fed[i].dataSizeBytes() >= 16 && rebuilt[i].dataSizeBytes() >= 16 &&
                        std::memcmp(fed[i].dataBegin(), rebuilt[i].dataBegin(), 16) == 0 &&
                        std::equal(a.dataBegin(), a.dataEnd(), b.dataBegin(), b.dataEnd());
      if (!same) countMismatch();
    }
  }

private:
  art::InputTag rebuilt_;
};

}  // namespace quarlen::bench

DEFINE_ART_MODULE(quarlen::bench::BenchFragmentCompare)
