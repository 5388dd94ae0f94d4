/*
 * Simulates digitizer and trigger fragments whose content depends only on the settings and the
 * arguments, so any event can be made again, alone and in any order. The constructor checks the
 * settings once, and the const methods rely on those limits. For a digitizer board, fillChannel
 * computes one channel after another from random streams keyed by seed, purpose, board and
 * channel, and makeDigitizerFragment packs the samples behind a header. Trigger fragments are
 * filled by simple arithmetic on the event number.
 */
#include "tools/WaveformSimulator/WaveformModel.h"

#include "Data/V1495Fragment.h"
#include "Data/V172xFragment.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <string>

namespace kt30 {

namespace {

// Shape of a pulse, in samples: a linear rise, then an exponential tail. The
// V1720 samples at 250 MHz and the V1724 at 100 MHz, so the same ~50 ns tail
// spans fewer V1724 samples.
constexpr double two_pi = 6.283185307179586;
constexpr unsigned rise_samples = 2;
// At 4 ns per sample 12 samples are 48 ns; at 10 ns per sample the 5 below are 50 ns.
constexpr double tail_samples_V1720 = 12.0;
constexpr double tail_samples_V1724 = 5.0;
constexpr double pedestal_spread = 20.0;  // per-channel baseline offsets, +- ADC counts
constexpr double max_pulses_per_channel = 1000.0;
constexpr unsigned max_channels = 8;
constexpr unsigned max_digitizers = 32;
// The largest value a 28-bit field can hold, 268435455.
constexpr std::uint64_t max_event_size = (std::uint64_t{1} << 28) - 1;
constexpr std::uint32_t ticks_per_event = 125000;  // trigger time tag: 8 ns ticks at a 1 kHz trigger

// Tags that keep the random streams of different purposes apart.
enum class Stream : std::uint64_t { pedestal = 1, waveform = 2 };

// Each step can be undone (a xor with a shifted copy, a multiplication by an odd number), so
// different inputs always give different outputs. Zero maps to zero.
std::uint64_t mix(std::uint64_t z)
{
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// Folds the parts in one by one, so their order matters as well as their values. The constant
// added to each part keeps a part of 0 from mixing to 0. Changing the parts or their order in a
// caller changes all data simulated for a given seed.
std::uint64_t streamKey(std::initializer_list<std::uint64_t> parts)
{
  std::uint64_t h = 0x6a09e667f3bcc908ULL;
  for (std::uint64_t v : parts) {
    h = mix(h ^ mix(v + 0x9e3779b97f4a7c15ULL));
  }
  return h;
}

// Counter-based generator: draw n of a stream is mix(key + n * golden ratio),
// so a stream is fixed by its key alone.
class CounterRng {
public:
  explicit CounterRng(std::uint64_t key) : key_(key) {}

  std::uint64_t next() { return mix(key_ + (++counter_) * 0x9e3779b97f4a7c15ULL); }
  // The shift leaves 53 bits, as many as a double holds exactly, so the largest result is 1 -
  // 2^-53 and never 1.
  double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }  // [0, 1)

  double normal()  // Box-Muller, both values of each pair used
  {
    if (has_spare_) {
      has_spare_ = false;
      return spare_;
    }
    // uniform() can return 0 but not 1, so 1 - uniform() keeps the logarithm away from 0.
    double const r = std::sqrt(-2.0 * std::log(1.0 - uniform()));
    double const phi = two_pi * uniform();
    spare_ = r * std::sin(phi);
    has_spare_ = true;
    return r * std::cos(phi);
  }

  // Large means use a rounded normal value, cut off at 0. Small ones multiply uniform draws until
  // the product falls to exp(-mean): for mean 0.5 the limit is 0.607, and draws of 0.9, 0.8 and
  // 0.7 give 0.9, 0.72 and 0.504, so the result is 2. The product method would fail for means near
  // 1000, where exp(-mean) underflows to 0. A mean of 0 gives 0.
  unsigned poisson(double mean)
  {
    if (mean > 30.0) {
      return static_cast<unsigned>(std::max(0.0, std::round(mean + std::sqrt(mean) * normal())));
    }
    double const limit = std::exp(-mean);
    unsigned k = 0;
    for (double p = uniform(); p > limit; p *= uniform()) {
      ++k;
    }
    return k;
  }

  double exponential(double mean) { return -mean * std::log(1.0 - uniform()); }

private:
  std::uint64_t key_;
  std::uint64_t counter_ = 0;
  double spare_ = 0.0;
  bool has_spare_ = false;
};

void require(bool ok, char const* key, std::string const& what)
{
  if (!ok) {
    throw std::runtime_error("WaveformSimulator: setting \"" + std::string(key) + "\" " + what);
  }
}

// Fills the rest of the field with zeros. A text of six or more characters leaves no terminating
// zero, so readers must go by the field size.
void copyChars(char (&field)[6], char const* text)
{
  std::memset(field, 0, sizeof field);
  std::memcpy(field, text, std::min(std::strlen(text), sizeof field));
}

}  // namespace

WaveformModel::WaveformModel(WaveformSettings const& settings) : settings_(settings)
{
  auto const& s = settings_;
  require(s.channels >= 1 && s.channels <= max_channels, "channels", "must lie between 1 and 8");
  // Summed in 64 bits, so that two huge board counts can't wrap around to a small total.
  require(s.V1720_boards + std::uint64_t{s.V1724_boards} <= max_digitizers,
          "V1720_boards",
          "plus \"V1724_boards\" must not exceed 32 (board ids are five bits)");
  // Both models are checked, even one that has no boards. Three channels of 401 samples make 1203
  // and are refused as odd.
  for (auto [model, key] : {std::pair{BoardModel::V1720, "V1720_samples"}, std::pair{BoardModel::V1724, "V1724_samples"}}) {
    std::uint64_t const samples = std::uint64_t{s.channels} * samplesPerChannel(model);
    require(samples % 2 == 0, key, "times \"channels\" must be even (two samples fill a 32-bit word)");
    require(4 + samples / 2 <= max_event_size, key, "makes the record too long for the 28-bit event_size");
  }
  double const max_V1720 = (1u << adcBits(BoardModel::V1720)) - 1;
  double const max_V1724 = (1u << adcBits(BoardModel::V1724)) - 1;
  require(s.baseline_V1720 >= 0 && s.baseline_V1720 <= max_V1720, "baseline_V1720", "must lie between 0 and 4095");
  require(s.baseline_V1724 >= 0 && s.baseline_V1724 <= max_V1724, "baseline_V1724", "must lie between 0 and 16383");
  // The comparison is false for NaN, and isfinite refuses infinity.
  require(s.noise_rms >= 0 && std::isfinite(s.noise_rms), "noise_rms", "must not be negative");
  require(s.pulses_per_channel >= 0 && s.pulses_per_channel <= max_pulses_per_channel,
          "pulses_per_channel",
          "must lie between 0 and 1000");
  require(s.pulse_amplitude >= 0 && std::isfinite(s.pulse_amplitude), "pulse_amplitude", "must not be negative");
}

unsigned WaveformModel::boards(BoardModel model) const
{
  return model == BoardModel::V1720 ? settings_.V1720_boards : settings_.V1724_boards;
}

unsigned WaveformModel::samplesPerChannel(BoardModel model) const
{
  return model == BoardModel::V1720 ? settings_.V1720_samples : settings_.V1724_samples;
}

std::size_t WaveformModel::eventSizeWords(BoardModel model) const
{
  // In 32-bit words, two samples to a word: 8 channels of 400 samples add 1600 words to the
  // header.
  return V172xFragment::header_size_words() + std::size_t{settings_.channels} * samplesPerChannel(model) / 2;
}

unsigned WaveformModel::boardId(BoardModel model, unsigned index) const
{
  // V1724 ids follow those of the V1720 boards: with two V1720 boards, the first V1724 has id 2.
  // This keeps ids, and the random streams keyed by them, distinct between the models.
  return model == BoardModel::V1720 ? index : settings_.V1720_boards + index;
}

double WaveformModel::nominalBaseline(BoardModel model) const
{
  return model == BoardModel::V1720 ? settings_.baseline_V1720 : settings_.baseline_V1724;
}

// Writes wave.size() samples to out, which must have room for them. The wave vector is scratch
// space: its size sets the record length and its old contents are overwritten. The order of the
// random draws is part of the result, so moving or adding a draw changes the waveforms of a given
// seed.
void WaveformModel::fillChannel(BoardModel model, unsigned board_id, unsigned channel, std::uint64_t event,
                                std::vector<double>& wave, std::uint16_t* out) const
{
  // The key leaves out the event, so a channel keeps its pedestal for the whole simulation. A draw
  // of 0.75 gives an offset of +10 counts.
  CounterRng pedestal(streamKey({settings_.seed, std::uint64_t(Stream::pedestal), board_id, channel}));
  double const baseline = nominalBaseline(model) + std::round((2.0 * pedestal.uniform() - 1.0) * pedestal_spread);

  CounterRng rng(streamKey({settings_.seed, std::uint64_t(Stream::waveform), event, board_id, channel}));
  std::size_t const n = wave.size();
  std::fill(wave.begin(), wave.end(), baseline);

  double const tail = model == BoardModel::V1720 ? tail_samples_V1720 : tail_samples_V1724;
  unsigned const pulses = n == 0 ? 0 : rng.poisson(settings_.pulses_per_channel);
  for (unsigned p = 0; p != pulses; ++p) {
    std::size_t const start = static_cast<std::size_t>(rng.uniform() * static_cast<double>(n));
    double const amplitude = rng.exponential(settings_.pulse_amplitude);
    // Pulses go downwards from the baseline and add up where they overlap. With amplitude 100 on a
    // V1720 the heights are 50, 100, 92.0, 84.6 and so on; a pulse near the end of the record is
    // cut off there.
    for (std::size_t j = 0; start + j < n; ++j) {
      double const height = j < rise_samples ? amplitude * double(j + 1) / rise_samples
                                             : amplitude * std::exp(-double(j + 1 - rise_samples) / tail);
      // Past the rise the height only falls, so everything after this point is smaller still. The
      // first samples are exempt because they may be low while the pulse is still growing.
      if (j >= rise_samples && height < 0.05) {
        break;
      }
      wave[start + j] -= height;
    }
  }

  double const top = (1u << adcBits(model)) - 1;
  for (std::size_t i = 0; i != n; ++i) {
    double const value = std::round(wave[i] + settings_.noise_rms * rng.normal());
    // Clamping comes before the conversion, since a negative or too large value would not survive
    // the cast; deep pulses therefore flatten out at 0.
    out[i] = static_cast<std::uint16_t>(std::clamp(value, 0.0, top));
  }
}

artdaq::Fragment WaveformModel::makeDigitizerFragment(BoardModel model, unsigned board_id, std::uint64_t event) const
{
  // Needed for direct callers; ids from boardId() stay below the limit when the index is below
  // boards(model).
  if (board_id >= max_digitizers) {
    throw std::out_of_range("WaveformModel: digitizer board id " + std::to_string(board_id) +
                            " does not fit the five-bit board id");
  }
  std::size_t const samples = samplesPerChannel(model);
  std::size_t const event_size = eventSizeWords(model);
  // Rounds up from 32-bit to 64-bit words: 1604 become 802, 1605 become 803.
  std::size_t const payload_words = (event_size + 1) / 2;

  artdaq::Fragment frag(payload_words,
                        event,
                        static_cast<artdaq::Fragment::fragment_id_t>(board_id),
                        model == BoardModel::V1720 ? fragment_type::V1720 : fragment_type::V1724,
                        event * ticks_per_event);

  // Deliberate header errors go to board 0 only, so the other boards of the same event stay
  // consistent.
  bool const flawed_board = board_id == 0;
  V172xFragment::Header header;
  std::memset(&header, 0, sizeof header);
  // Only the recorded size is one word short; the payload still holds every sample.
  header.event_size = static_cast<std::uint32_t>(event_size - (flawed_board && hits(settings_.bad_adc_count_every, event) ? 1 : 0));
  // Sets one bit per channel from bit 0 up: 4 channels give 0xF.
  header.channel_mask = (1u << settings_.channels) - 1;
  header.board_id = board_id;
  header.event_counter = static_cast<std::uint32_t>(event + (flawed_board && hits(settings_.bad_counter_every, event) ? 1 : 0));
  // Keeps the low 32 bits: event 34360 gives 4295000000 ticks, stored as 32704, while the
  // fragment's own timestamp is passed uncut.
  header.trigger_time_tag = static_cast<std::uint32_t>(event * ticks_per_event);

  std::vector<std::uint16_t> adcs(settings_.channels * samples);
  std::vector<double> wave(samples);
  for (unsigned ch = 0; ch != settings_.channels; ++ch) {
    // Channels lie one after another, not interleaved: channel ch starts at ch * samples.
    fillChannel(model, board_id, ch, event, wave, adcs.data() + ch * samples);
  }

  auto* payload = reinterpret_cast<unsigned char*>(frag.dataBegin());
  std::memcpy(payload, &header, sizeof header);
  // An empty vector may return a null pointer, which memcpy must not be given even for a length of
  // 0.
  if (!adcs.empty()) {
    std::memcpy(payload + sizeof header, adcs.data(), adcs.size() * sizeof adcs[0]);
  }

  if (settings_.with_metadata) {
    V172xFragment::metadata md;
    std::memset(&md, 0, sizeof md);
    bool const v1720 = model == BoardModel::V1720;
    md.serial_number = (v1720 ? 1720000u : 1724000u) + board_id;
    copyChars(md.roc_firmware, v1720 ? "04.06" : "04.09");
    copyChars(md.amc_firmware, v1720 ? "00.12" : "00.08");
    md.v17xx_model = v1720 ? 20 : 24;
    md.sample_bits = static_cast<std::uint8_t>(adcBits(model));
    md.sample_rate_MHz = v1720 ? 250 : 100;
    md.record_length = static_cast<std::uint32_t>(samples);
    // Three quarters of the record, so 300 for 400 samples.
    md.post_trigger = static_cast<std::uint16_t>(samples * 3 / 4);
    frag.setMetadata(md);
  }
  return frag;
}

std::vector<artdaq::Fragment> WaveformModel::makeDigitizerFragments(BoardModel model, std::uint64_t event) const
{
  std::vector<artdaq::Fragment> frags;
  frags.reserve(boards(model));
  for (unsigned i = 0; i != boards(model); ++i) {
    frags.push_back(makeDigitizerFragment(model, boardId(model, i), event));
  }
  return frags;
}

artdaq::Fragment WaveformModel::makeTriggerFragment(std::uint64_t event, std::uint32_t run) const
{
  // Rounds the byte size up to whole fragment words, so the copy below always fits.
  constexpr std::size_t payload_words =
    (V1495Fragment::pod_size() + sizeof(artdaq::RawDataType) - 1) / sizeof(artdaq::RawDataType);
  artdaq::Fragment frag(payload_words,
                        event,
                        static_cast<artdaq::Fragment::fragment_id_t>(triggerBoardId()),
                        fragment_type::V1495,
                        event * ticks_per_event);

  V1495Fragment::POD pod;
  std::memset(&pod, 0, sizeof pod);
  pod.length = V1495Fragment::pod_size() / sizeof(std::uint32_t);
  pod.fw_type = 1;
  pod.run_number = run & 0xffff;
  pod.trigger_id = event & 0xffff;
  pod.trigger_mask = 0x1;
  pod.majority_setup = 1;
  // Seconds here, the rest of the second in gps_fine_20ns: event 2500 gives 2 s and 500 * 50000 =
  // 25000000 steps of 20 ns, which is 0.5 s.
  pod.gps_coarse_s = (event / 1000) & 0xffffff;  // 1 kHz of triggers
  pod.board_id = triggerBoardId() & 0xff;
  pod.gps_fine_20ns = static_cast<std::uint32_t>(event % 1000 * 50000);
  // Pseudo-random, but fixed by seed and event.
  pod.tpc_trigger_pattern_low = static_cast<std::uint32_t>(mix(streamKey({settings_.seed, event})));
  pod.trigger_counter = static_cast<std::uint32_t>(event);
  pod.total_inhibit_time_us = static_cast<std::uint32_t>(event * 2);
  pod.incremental_inhibit_time_100ns = 20;
  // Together with the 20 units of inhibit time, 9980 units of 100 ns fill the 1 ms between
  // triggers; the 2 us per event in total_inhibit_time_us are the same 20 units.
  pod.live_time_100ns = static_cast<std::uint32_t>(event * 9980);
  std::memcpy(frag.dataBegin(), &pod, sizeof pod);
  return frag;
}

}  // namespace kt30
