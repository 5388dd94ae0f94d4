// Test producer: puts a small "V1720" collection of hand-made digitizer
// fragments (sizes and contents depending on the event number, the second
// one with metadata) and the CompressedV172x built from it, with stand-in
// code words instead of real codes.

#include "Data/CompressedV172x.h"
#include "Data/test/DigitizerFragments.h"
#include "Data/test/plugins/StandInCodes.h"

#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "fhiclcpp/ParameterSet.h"

#include <memory>

namespace kt30::test {

class StandInProducer : public art::EDProducer {
public:
  explicit StandInProducer(fhicl::ParameterSet const& p) : art::EDProducer{p}
  {
    produces<artdaq::Fragments>("V1720");
    produces<CompressedV172x>("V1720");
  }

  void produce(art::Event& e) override
  {
    std::uint32_t const event = e.event();
    auto frags = std::make_unique<artdaq::Fragments>();
    for (std::uint32_t board = 0; board != 3; ++board) {
      std::uint32_t const event_size = 4 + 2 * (event % 5) + board;
      std::vector<std::uint16_t> samples(2 * (event_size - 4));
      for (std::size_t s = 0; s != samples.size(); ++s) {
        samples[s] = static_cast<std::uint16_t>(event * 31 + board * 7 + s);
      }
      frags->push_back(digitizerFragment({event_size, board << 27, event & 0xFFFFFF, event * 1000},
                                         (event_size + 1) / 2,
                                         samples));
      if (board == 1) {
        frags->back().setMetadata(patternedMetadata(static_cast<unsigned char>(event)));
      }
    }

    auto product = std::make_unique<CompressedV172x>(*frags);
    product->setMetadata(stand_in_bits, stand_in_algo, stand_in_bias);
    for (std::size_t i = 0; i != frags->size(); ++i) {
      product->fragment(i) = standInCodes((*frags)[i]);
      product->setFragmentBitCount(i, standInBitCount(i, product->fragment(i)));
    }
    e.put(std::move(frags), "V1720");
    e.put(std::move(product), "V1720");
  }
};

}  // namespace kt30::test

DEFINE_ART_MODULE(kt30::test::StandInProducer)
