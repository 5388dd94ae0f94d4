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
//     drop_headers: 1         # entries removed from the end of one list:
//     drop_metadata: 1        #   stored headers, metadata records, metadata
//     drop_flags: 1           #   flags, code vectors, bit counts
//     drop_codes: 1
//     drop_counts: 1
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

// The list without its last `n` entries.
template <class List>
List shortened(List list, std::size_t n)
{
  list.resize(list.size() - std::min(n, list.size()));
  return list;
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
    , drop_metadata_{p.get<std::size_t>("drop_metadata", 0)}
    , drop_flags_{p.get<std::size_t>("drop_flags", 0)}
    , drop_codes_{p.get<std::size_t>("drop_codes", 0)}
    , drop_counts_{p.get<std::size_t>("drop_counts", 0)}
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
    auto const algo = algo_ ? static_cast<CompressedV172x::Algo_t>(*algo_) : in.getAlgo();
    e.put(std::make_unique<CompressedV172x>(CompressedV172x::fromParts(
            shortened(headers, drop_headers_), shortened(in.metadataRecords(), drop_metadata_),
            shortened(in.metadataPresent(), drop_flags_), shortened(in.codeVectors(), drop_codes_),
            shortened(counts, drop_counts_), bias_.value_or(in.getBias()), in.getAdcBits(), algo)),
          product_.instance());
  }

private:
  art::InputTag const product_;
  std::optional<std::uint32_t> const algo_;
  std::optional<int> const bias_;
  std::uint64_t const add_bits_;
  std::optional<std::uint32_t> const event_size_;
  std::size_t const drop_headers_;
  std::size_t const drop_metadata_;
  std::size_t const drop_flags_;
  std::size_t const drop_codes_;
  std::size_t const drop_counts_;
};

}  // namespace kt30::test

DEFINE_ART_MODULE(kt30::test::KT30ExpDecompTestProductEditor)
