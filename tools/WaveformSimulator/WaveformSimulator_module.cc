// Puts simulated raw data into every event: a "V1720" and a "V1724"
// collection of digitizer fragments and a "V1495" collection of one trigger
// fragment, all consistent with the event number (see WaveformModel).

#include "tools/WaveformSimulator/WaveformModel.h"

#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "artdaq-core/Data/Fragment.hh"
#include "fhiclcpp/ParameterSet.h"

#include <memory>
#include <vector>

namespace kt30 {

namespace {

// Each lookup passes the struct's own value as the default, so the defaults live in
// WaveformSettings alone and a job overrides just the keys it names. A setting added to that
// struct has no effect on a job until it is also read here. Ranges are left to the WaveformModel
// constructor.
WaveformSettings readSettings(fhicl::ParameterSet const& p)
{
  WaveformSettings s;
  s.V1720_boards = p.get<unsigned>("V1720_boards", s.V1720_boards);
  s.V1724_boards = p.get<unsigned>("V1724_boards", s.V1724_boards);
  s.channels = p.get<unsigned>("channels", s.channels);
  s.V1720_samples = p.get<unsigned>("V1720_samples", s.V1720_samples);
  s.V1724_samples = p.get<unsigned>("V1724_samples", s.V1724_samples);
  s.baseline_V1720 = p.get<double>("baseline_V1720", s.baseline_V1720);
  s.baseline_V1724 = p.get<double>("baseline_V1724", s.baseline_V1724);
  s.noise_rms = p.get<double>("noise_rms", s.noise_rms);
  s.pulses_per_channel = p.get<double>("pulses_per_channel", s.pulses_per_channel);
  s.pulse_amplitude = p.get<double>("pulse_amplitude", s.pulse_amplitude);
  s.with_metadata = p.get<bool>("with_metadata", s.with_metadata);
  s.seed = p.get<std::uint64_t>("seed", s.seed);
  s.bad_counter_every = p.get<std::uint64_t>("bad_counter_every", s.bad_counter_every);
  s.bad_adc_count_every = p.get<std::uint64_t>("bad_adc_count_every", s.bad_adc_count_every);
  s.drop_V1495_every = p.get<std::uint64_t>("drop_V1495_every", s.drop_V1495_every);
  return s;
}

}  // namespace

class WaveformSimulator : public art::EDProducer {
public:
  // The settings are read and checked while model_ is initialized, so a value out of range throws
  // before any product is declared.
  explicit WaveformSimulator(fhicl::ParameterSet const& p) : art::EDProducer{p}, model_{readSettings(p)}
  {
    // These instance names have to match the ones given to put below. "V1495" is declared even
    // though some events may lack it.
    produces<artdaq::Fragments>("V1720");
    produces<artdaq::Fragments>("V1724");
    produces<artdaq::Fragments>("V1495");
  }

  void produce(art::Event& e) override
  {
    // The digitizer data depend on the event number but not on the run; the run number goes to the
    // trigger record alone.
    std::uint64_t const event = e.event();
    e.put(std::make_unique<artdaq::Fragments>(model_.makeDigitizerFragments(BoardModel::V1720, event)), "V1720");
    e.put(std::make_unique<artdaq::Fragments>(model_.makeDigitizerFragments(BoardModel::V1724, event)), "V1724");
    // A dropped trigger leaves the product absent from the event, which a reader can tell apart
    // from an empty collection.
    if (!model_.dropsTrigger(event)) {
      auto trigger = std::make_unique<artdaq::Fragments>();
      trigger->push_back(model_.makeTriggerFragment(event, e.run()));
      e.put(std::move(trigger), "V1495");
    }
  }

private:
  WaveformModel const model_;
};

}  // namespace kt30

DEFINE_ART_MODULE(kt30::WaveformSimulator)
