// KT30EventCheck: rejects events whose raw data disagree with themselves.
//
// Every V1720 digitizer fragment must carry the event number as its sequence
// ID and (low 24 bits) as its event counter, and hold the configured number
// of ADC values; every V1495 trigger fragment must carry the low 12 bits of
// the event number in its trigger counter; both collections must be there.
// Each failed check prints one "*** ERROR" line on standard output and fails
// the event, and every check runs, so one event may print several lines.
//
// A fragment whose payload cannot hold the record it claims (a payload
// shorter than the digitizer header or the trigger record, or an event_size
// past the payload) is reported and fails the event as well; nothing is read
// beyond a payload.

#include "art/Framework/Core/EDFilter.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "artdaq-core/Data/Fragment.hh"
#include "fhiclcpp/ParameterSet.h"

#include "Data/V1495Fragment.h"
#include "Data/V172xFragment.h"

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace kt30 {

class KT30EventCheck : public art::EDFilter {
public:
  explicit KT30EventCheck(fhicl::ParameterSet const& p);

  bool filter(art::Event& e) override;

private:
  using Fragments = std::vector<artdaq::Fragment>;

  bool checkV1720(Fragments const& frags, std::uint32_t eventNumber) const;
  static bool checkV1495(Fragments const& frags, std::uint32_t eventNumber);

  std::string raw_data_label_;
  std::string uncompressed_V1720_label_;
  std::size_t V1720_expected_adc_values_;
};

namespace {

constexpr std::uint32_t low24 = 0xffffff;
constexpr std::uint32_t low12 = 0xfff;
constexpr std::size_t bytes_per_word = sizeof(std::uint32_t);

// Writes one diagnostic line. The text is put together in a stream of its
// own, so whatever formatting state std::cout has neither changes the text
// nor is changed by it, and the line reaches std::cout in one piece.
void report(std::ostringstream const& line)
{
  std::cout << line.str() << std::endl;
}

std::ostringstream errorInEvent(std::uint32_t eventNumber)
{
  std::ostringstream line;
  line << "*** ERROR in event " << eventNumber << ": ";
  return line;
}

}  // namespace

KT30EventCheck::KT30EventCheck(fhicl::ParameterSet const& p)
  : art::EDFilter{p}
  , raw_data_label_(p.get<std::string>("raw_data_label"))
  , uncompressed_V1720_label_(p.get<std::string>("uncompressed_V1720_label"))
  , V1720_expected_adc_values_(p.get<std::size_t>("expected_adc_values_V1720"))
{
}

bool KT30EventCheck::filter(art::Event& e)
{
  auto const eventNumber = static_cast<std::uint32_t>(e.event());
  bool goodEvent = true;

  // The raw digitizer data are checked whenever they are there; the output of
  // a decompressor only stands in for them when they are absent.
  art::Handle<Fragments> v1720;
  if (!e.getByLabel(raw_data_label_, "V1720", v1720)) {
    e.getByLabel(uncompressed_V1720_label_, "V1720", v1720);
  }
  if (!v1720.isValid()) {
    std::ostringstream line = errorInEvent(eventNumber);
    line << "failed to find raw or uncompressed V1720 data.";
    report(line);
    goodEvent = false;
  } else if (!checkV1720(*v1720, eventNumber)) {
    goodEvent = false;
  }

  art::Handle<Fragments> v1495;
  if (!e.getByLabel(raw_data_label_, "V1495", v1495)) {
    std::ostringstream line = errorInEvent(eventNumber);
    line << "failed to find V1495 data.";
    report(line);
    return false;
  }
  if (!checkV1495(*v1495, eventNumber)) {
    goodEvent = false;
  }
  return goodEvent;
}

bool KT30EventCheck::checkV1720(Fragments const& frags, std::uint32_t eventNumber) const
{
  bool good = true;
  for (artdaq::Fragment const& frag : frags) {
    auto const fragmentID = frag.fragmentID();

    if (frag.sequenceID() != eventNumber) {
      std::ostringstream line;
      line << "*** ERROR: the fragment sequence number (" << frag.sequenceID() << ") in fragment "
           << fragmentID << " does not match event number (" << eventNumber << ").";
      report(line);
      good = false;
    }

    std::size_t const payloadBytes = frag.dataSizeBytes();
    if (payloadBytes < V172xFragment::header_size_words() * bytes_per_word) {
      // Without a whole header there is no counter or size to compare.
      std::ostringstream line = errorInEvent(eventNumber);
      line << "the payload of V1720 fragment " << fragmentID << " (" << payloadBytes
           << " bytes) is shorter than the digitizer header ("
           << V172xFragment::header_size_words() * bytes_per_word << " bytes).";
      report(line);
      good = false;
      continue;
    }

    V172xFragment const board{frag};
    std::uint32_t const counter = board.event_counter();
    if (counter != (eventNumber & low24)) {
      std::ostringstream line = errorInEvent(eventNumber);
      line << "the least significant 24 bits of the V1720 event counter in fragment " << fragmentID
           << " (0x" << std::hex << counter << std::dec
           << ") do not match the least significant 24 bits of the event number (0x" << std::hex
           << eventNumber << std::dec << ").";
      report(line);
      good = false;
    }

    std::size_t const adcValues = board.total_adc_values();
    if (adcValues != V1720_expected_adc_values_) {
      std::ostringstream line = errorInEvent(eventNumber);
      line << "the total number of ADC values (" << adcValues << ") in fragment " << fragmentID
           << " does not match the expected number (" << V1720_expected_adc_values_ << ").";
      report(line);
      good = false;
    }

    // A record that claims more words than its payload holds is truncated,
    // however well its header matches.
    if (board.event_size() * bytes_per_word > payloadBytes) {
      std::ostringstream line = errorInEvent(eventNumber);
      line << "the event size of V1720 fragment " << fragmentID << " (" << board.event_size()
           << " words) runs past the end of its payload (" << payloadBytes / bytes_per_word
           << " words).";
      report(line);
      good = false;
    }
  }
  return good;
}

bool KT30EventCheck::checkV1495(Fragments const& frags, std::uint32_t eventNumber)
{
  bool good = true;
  for (artdaq::Fragment const& frag : frags) {
    std::size_t const payloadBytes = frag.dataSizeBytes();
    if (payloadBytes < V1495Fragment::pod_size()) {
      std::ostringstream line = errorInEvent(eventNumber);
      line << "the payload of V1495 fragment " << frag.fragmentID() << " (" << payloadBytes
           << " bytes) is shorter than the trigger record (" << V1495Fragment::pod_size()
           << " bytes).";
      report(line);
      good = false;
      continue;
    }

    std::uint32_t const triggerCounter = V1495Fragment{frag}.trigger_counter();
    if ((triggerCounter & low12) != (eventNumber & low12)) {
      std::ostringstream line = errorInEvent(eventNumber);
      line << "the least significant 12 bits of the V1495 trigger counter (0x" << std::hex
           << triggerCounter << std::dec
           << ") do not match the least significant 12 bits of the event number (0x" << std::hex
           << eventNumber << std::dec << ").";
      report(line);
      good = false;
    }
  }
  return good;
}

}  // namespace kt30

DEFINE_ART_MODULE(kt30::KT30EventCheck)
