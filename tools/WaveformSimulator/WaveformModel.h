#ifndef QUARLEN_TOOLS_WAVEFORMSIMULATOR_WAVEFORMMODEL_H
#define QUARLEN_TOOLS_WAVEFORMSIMULATOR_WAVEFORMMODEL_H

// Simulated raw data of V1720 and V1724 digitizers and the V1495 trigger
// board, without any framework: what a job's WaveformSimulator puts into the
// event, and what benchmarks feed to the coders directly.
//
// Every fragment is a pure function of (settings, board, event number): each
// channel draws from its own counter-based random stream keyed by the seed,
// the event, the board and the channel, so the same seed gives the same data
// in any job, in any order of calls.
//
// A digitizer record: the four-word header (event_size = 4 + channels *
// samples / 2, the channel mask of the enabled channels, board id, event
// counter = low 24 bits of the event number, a trigger time tag), then the
// samples, channel after channel. Each channel is a baseline of its own
// (nominal value plus a fixed per-board, per-channel offset), Gaussian noise
// and a Poisson number of negative pulses with a fast rise and an exponential
// tail, clipped to the board's ADC width.

#include "artdaq-core/Data/Fragment.hh"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kt30 {

enum class BoardModel { V1720, V1724 };

// Settings, named as the simulator's configuration keys.
struct WaveformSettings {
  unsigned V1720_boards = 2;
  unsigned V1724_boards = 1;
  unsigned channels = 8;             // enabled channels per board, 1 to 8
  unsigned V1720_samples = 2000;     // samples per channel
  unsigned V1724_samples = 2000;
  double baseline_V1720 = 3700;      // ADC counts
  double baseline_V1724 = 15000;
  double noise_rms = 2.5;            // ADC counts
  double pulses_per_channel = 2;     // mean of a Poisson distribution
  double pulse_amplitude = 80;       // mean of an exponential distribution, ADC counts
  bool with_metadata = true;         // every digitizer fragment carries a metadata record
  std::uint64_t seed = 1;
  // Faults for exercising the data checks; 0 = never, else every Nth event
  // (event number divisible by N).
  std::uint64_t bad_counter_every = 0;    // board 0's event_counter is off by one
  std::uint64_t bad_adc_count_every = 0;  // board 0's event_size is one word short
  std::uint64_t drop_V1495_every = 0;     // the event has no trigger fragment
};

// artdaq fragment types of the simulated boards.
namespace fragment_type {
constexpr artdaq::Fragment::type_t V1720 = 1;
constexpr artdaq::Fragment::type_t V1724 = 2;
constexpr artdaq::Fragment::type_t V1495 = 3;
}  // namespace fragment_type

class WaveformModel {
public:
  // Throws std::runtime_error naming the setting when a value is out of its
  // range: channels 1 to 8, at most 32 digitizer boards (5-bit board ids),
  // an even number of samples per board that fits the 28-bit event_size,
  // baselines inside the ADC range, non-negative noise, pulse rate (at most
  // 1000) and amplitude.
  explicit WaveformModel(WaveformSettings const& settings);

  WaveformSettings const& settings() const { return settings_; }

  static unsigned adcBits(BoardModel model) { return model == BoardModel::V1720 ? 12 : 14; }
  unsigned boards(BoardModel model) const;
  unsigned samplesPerChannel(BoardModel model) const;
  // The event_size of a well-formed record, in 32-bit words.
  std::size_t eventSizeWords(BoardModel model) const;

  // Board ids: the V1720 boards are 0 to V1720_boards - 1, the V1724 boards
  // follow; the trigger board comes after all digitizers.
  unsigned boardId(BoardModel model, unsigned index) const;
  unsigned triggerBoardId() const { return settings_.V1720_boards + settings_.V1724_boards; }

  // One digitizer's fragment: sequence ID = event (48 bits kept), fragment
  // ID = board_id (below 32), the model's fragment type, and the metadata
  // record when with_metadata is set.
  artdaq::Fragment makeDigitizerFragment(BoardModel model, unsigned board_id, std::uint64_t event) const;
  // All boards of one model, in board order.
  std::vector<artdaq::Fragment> makeDigitizerFragments(BoardModel model, std::uint64_t event) const;
  // The trigger board's fragment: a thirteen-word record with trigger counter
  // = the low 32 bits of the event number.
  artdaq::Fragment makeTriggerFragment(std::uint64_t event, std::uint32_t run = 0) const;

  bool dropsTrigger(std::uint64_t event) const { return hits(settings_.drop_V1495_every, event); }

private:
  static bool hits(std::uint64_t every, std::uint64_t event) { return every != 0 && event % every == 0; }
  double nominalBaseline(BoardModel model) const;
  void fillChannel(BoardModel model, unsigned board_id, unsigned channel, std::uint64_t event,
                   std::vector<double>& wave, std::uint16_t* out) const;

  WaveformSettings settings_;
};

}  // namespace kt30

#endif
