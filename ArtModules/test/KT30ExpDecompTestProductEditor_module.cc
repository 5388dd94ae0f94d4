// KT30ExpDecompTestProductEditor: a test producer that reads a
// CompressedV172x product and puts a damaged copy of it under the same
// instance name, for the products that no compressor writes.
//
//   edited: {
//     module_type: KT30ExpDecompTestProductEditor
//     product: "pod:V1720"
//     # all optional; the first fragment is the one damaged
//     algo: 0                 # the recorded code family
//     bias: 7                 # the recorded bias
//     add_bits: 64            # added to the bit count
//     event_size: 3           # the stored header's event_size
//     drop_headers: 1         # stored headers removed from the end of the list
//   }

#include "Data/CompressedV172x.h"

#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "canvas/Utilities/InputTag.h"
#include "fhiclcpp/ParameterSet.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace kt30::test {

namespace {

template <class T>
std::optional<T> optionalSetting(fhicl::ParameterSet const& p, std::string const& key)
{
  T value{};
  return p.get_if_present(key, value) ? std::optional<T>{value} : std::nullopt;
}

}  // namespace

class KT30ExpDecompTestProductEditor : public art::EDProducer {
public:
  explicit KT30ExpDecompTestProductEditor(fhicl::ParameterSet const& p)
    : art::EDProducer{p}
    , product_{p.get<std::string>("product")}
    , algo_{optionalSetting<std::uint32_t>(p, "algo")}
    , bias_{optionalSetting<int>(p, "bias")}
    , add_bits_{p.get<std::uint64_t>("add_bits", 0)}
    , event_size_{optionalSetting<std::uint32_t>(p, "event_size")}
    , drop_headers_{p.get<std::size_t>("drop_headers", 0)}
  {
    produces<CompressedV172x>(product_.instance());
  }

  void produce(art::Event& e) override
  {
    CompressedV172x const& in = *e.getValidHandle<CompressedV172x>(product_);
    auto headers = in.headers();
    auto counts = in.bitCounts();
    if (!counts.empty()) {
      counts[0] += add_bits_;
    }
    if (event_size_ && !headers.empty()) {
      headers[0].hp[0] = (headers[0].hp[0] & ~0x0fffffffu) | (*event_size_ & 0x0fffffffu);
    }
    headers.resize(headers.size() - std::min(drop_headers_, headers.size()));
    auto const algo = algo_ ? static_cast<CompressedV172x::Algo_t>(*algo_) : in.getAlgo();
    e.put(std::make_unique<CompressedV172x>(CompressedV172x::fromParts(headers, in.metadataRecords(),
                                                                       in.metadataPresent(), in.codeVectors(),
                                                                       counts, bias_.value_or(in.getBias()),
                                                                       in.getAdcBits(), algo)),
          product_.instance());
  }

private:
  art::InputTag const product_;
  std::optional<std::uint32_t> const algo_;
  std::optional<int> const bias_;
  std::uint64_t const add_bits_;
  std::optional<std::uint32_t> const event_size_;
  std::size_t const drop_headers_;
};

}  // namespace kt30::test

DEFINE_ART_MODULE(kt30::test::KT30ExpDecompTestProductEditor)
