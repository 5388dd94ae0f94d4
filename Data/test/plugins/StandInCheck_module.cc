// Test analyzer: checks a CompressedV172x read back from an event file
// against the raw "V1720" fragments stored beside it, field by field, and
// throws at the first difference. It uses only the product's inline
// accessors, so it also shows that a module that never calls into the data
// library still brings in what reads the product from a file.

#include "Data/CompressedV172x.h"
#include "Data/test/plugins/StandInCodes.h"

#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

#include <cstring>
#include <string>

namespace kt30::test {

class StandInCheck : public art::EDAnalyzer {
public:
  explicit StandInCheck(fhicl::ParameterSet const& p)
    : art::EDAnalyzer{p}
    , raw_{p.get<std::string>("raw_label"), "V1720"}
    , compressed_{p.get<std::string>("compressed_label"), "V1720"}
  {
  }

  void analyze(art::Event const& e) override
  {
    auto const& frags = *e.getValidHandle<artdaq::Fragments>(raw_);
    auto const& product = *e.getValidHandle<CompressedV172x>(compressed_);
    require(e, product.size() == frags.size(), "entry count");
    require(e, product.getAdcBits() == stand_in_bits, "symbol width");
    require(e, product.getAlgo() == stand_in_algo, "code family");
    require(e, product.getBias() == stand_in_bias, "bias");
    for (std::size_t i = 0; i != frags.size(); ++i) {
      artdaq::Fragment const& raw = frags[i];
      artdaq::FragmentPtr const rebuilt = product.headerOnlyFrag(i);
      require(e, std::memcmp(rebuilt->dataBegin(), raw.dataBegin(), sizeof(CompressedV172x::HeaderProxy)) == 0,
              "header");
      require(e, rebuilt->hasMetadata() == raw.hasMetadata(), "metadata flag");
      require(e,
              !raw.hasMetadata() || std::memcmp(rebuilt->metadata<V172xFragment::metadata>(),
                                                raw.metadata<V172xFragment::metadata>(),
                                                sizeof(V172xFragment::metadata)) == 0,
              "metadata");
      require(e, product.fragment(i) == standInCodes(raw), "code words");
      require(e, product.fragmentBitCount(i) == standInBitCount(i, product.fragment(i)), "bit count");
    }
    ++checked_;
  }

  void endJob() override { mf::LogInfo("StandInCheck") << checked_ << " compressed products read back intact"; }

private:
  void require(art::Event const& e, bool ok, char const* what) const
  {
    if (!ok) {
      throw cet::exception("StandInCheck") << "event " << e.id() << ": the stored product's " << what
                                           << " differs from what was put";
    }
  }

  art::InputTag const raw_;
  art::InputTag const compressed_;
  unsigned checked_ = 0;
};

}  // namespace kt30::test

DEFINE_ART_MODULE(kt30::test::StandInCheck)
