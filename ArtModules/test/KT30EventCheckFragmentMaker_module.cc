// KT30EventCheckFragmentMaker: a test producer that puts handcrafted
// fragment collections, for the faults that a simulator never makes (short
// payloads, records that run past their payload, chosen sample values,
// collections under several labels).
//
//   daq: {
//     module_type: KT30EventCheckFragmentMaker
//     collections: [
//       { instance: "V1720"
//         fragments: [ { samples: [0, 65535] },
//                      { counter_offset: 1 adc_values: 6 } ] },
//       { instance: "V1495" fragments: [ { record: "trigger" } ] }
//     ]
//   }
//
// Each fragment table may hold (all optional):
//   record           "digitizer" (default) or "trigger"
//   fragment_id      default: the fragment's position in its collection
//   sequence_offset  added to the event number for the sequence ID (default 0)
// digitizer records:
//   samples          the 16-bit sample values (default: adc_values zeros)
//   adc_values       number of zero samples when "samples" is absent (default 0)
//   event_size       header word 0 (default 4 + words the samples fill)
//   counter_offset   added to the event number for the 24-bit event counter
// trigger records:
//   counter_xor      XORed into the event number for the trigger counter
// both:
//   payload_words    payload length in 64-bit words, truncating or zero-
//                    padding the record (default: what the record needs)

#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "artdaq-core/Data/Fragment.hh"
#include "fhiclcpp/ParameterSet.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace kt30::test {

class KT30EventCheckFragmentMaker : public art::EDProducer {
public:
  explicit KT30EventCheckFragmentMaker(fhicl::ParameterSet const& p);
  void produce(art::Event& e) override;

private:
  struct Collection {
    std::string instance;
    std::vector<fhicl::ParameterSet> fragments;
  };

  static artdaq::Fragment make(fhicl::ParameterSet const& recipe, std::size_t position,
                               std::uint64_t event);

  std::vector<Collection> collections_;
};

namespace {

constexpr std::size_t word_bytes = sizeof(artdaq::RawDataType);

// The 32-bit words of the record, before they are cut to the payload.
std::vector<std::uint32_t> digitizerRecord(fhicl::ParameterSet const& recipe, std::uint64_t event)
{
  std::vector<std::uint16_t> samples;
  if (!recipe.get_if_present("samples", samples)) {
    samples.assign(recipe.get<std::size_t>("adc_values", 0), 0);
  }
  std::size_t const sampleWords = (samples.size() + 1) / 2;
  auto const eventSize = recipe.get<std::uint32_t>("event_size", static_cast<std::uint32_t>(4 + sampleWords));
  auto const counter = static_cast<std::uint32_t>(event + recipe.get<std::int64_t>("counter_offset", 0)) & 0xffffff;

  std::vector<std::uint32_t> words(4 + sampleWords, 0);
  words[0] = eventSize;
  words[2] = counter;
  if (!samples.empty()) {
    std::memcpy(words.data() + 4, samples.data(), samples.size() * sizeof(std::uint16_t));
  }
  return words;
}

std::vector<std::uint32_t> triggerRecord(fhicl::ParameterSet const& recipe, std::uint64_t event)
{
  std::vector<std::uint32_t> words(13, 0);
  words[8] = static_cast<std::uint32_t>(event) ^ recipe.get<std::uint32_t>("counter_xor", 0);
  return words;
}

}  // namespace

KT30EventCheckFragmentMaker::KT30EventCheckFragmentMaker(fhicl::ParameterSet const& p)
  : art::EDProducer{p}
{
  for (auto const& c : p.get<std::vector<fhicl::ParameterSet>>("collections")) {
    collections_.push_back({c.get<std::string>("instance"),
                            c.get<std::vector<fhicl::ParameterSet>>("fragments", {})});
    produces<std::vector<artdaq::Fragment>>(collections_.back().instance);
  }
}

void KT30EventCheckFragmentMaker::produce(art::Event& e)
{
  for (Collection const& c : collections_) {
    auto frags = std::make_unique<std::vector<artdaq::Fragment>>();
    for (std::size_t i = 0; i != c.fragments.size(); ++i) {
      frags->push_back(make(c.fragments[i], i, e.event()));
    }
    e.put(std::move(frags), c.instance);
  }
}

artdaq::Fragment KT30EventCheckFragmentMaker::make(fhicl::ParameterSet const& recipe,
                                                   std::size_t position, std::uint64_t event)
{
  auto const record = recipe.get<std::string>("record", "digitizer");
  std::vector<std::uint32_t> words;
  if (record == "digitizer") {
    words = digitizerRecord(recipe, event);
  } else if (record == "trigger") {
    words = triggerRecord(recipe, event);
  } else {
    throw std::runtime_error("KT30EventCheckFragmentMaker: unknown record \"" + record + "\"");
  }

  std::size_t const recordBytes = words.size() * sizeof(std::uint32_t);
  auto const payloadWords = recipe.get<std::size_t>("payload_words", (recordBytes + word_bytes - 1) / word_bytes);
  auto const sequence = static_cast<artdaq::Fragment::sequence_id_t>(
    event + recipe.get<std::int64_t>("sequence_offset", 0));
  auto const id = recipe.get<artdaq::Fragment::fragment_id_t>(
    "fragment_id", static_cast<artdaq::Fragment::fragment_id_t>(position));

  artdaq::Fragment frag{payloadWords, sequence, id};
  std::size_t const payloadBytes = payloadWords * word_bytes;
  if (payloadBytes != 0) {
    std::memcpy(frag.dataBegin(), words.data(), recordBytes < payloadBytes ? recordBytes : payloadBytes);
  }
  return frag;
}

}  // namespace kt30::test

DEFINE_ART_MODULE(kt30::test::KT30EventCheckFragmentMaker)
