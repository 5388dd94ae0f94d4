// The waveform model: record layout and identities, determinism per seed,
// the shape of the waveforms, the injected faults and the checks of its
// settings.

#include "tools/WaveformSimulator/WaveformModel.h"

#include "Data/V1495Fragment.h"
#include "Data/V172xFragment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

using kt30::BoardModel;
using kt30::V1495Fragment;
using kt30::V172xFragment;
using kt30::WaveformModel;
using kt30::WaveformSettings;

namespace {

// The samples of channel `ch` of a record with `per_channel` samples a channel.
std::vector<std::uint16_t> channel(artdaq::Fragment const& f, unsigned ch, std::size_t per_channel)
{
  V172xFragment const v(f);
  // Channels lie one after another, so channel 1 of a 50-sample record is samples 50 to 99.
  // Nothing here checks per_channel against the record: a caller must pass the length its own
  // settings gave, or the slice straddles channels or runs past the end.
  return std::vector<std::uint16_t>(v.dataBegin() + ch * per_channel, v.dataBegin() + (ch + 1) * per_channel);
}

// With noise and pulses both off, each sample is the channel's bare baseline. Tests use such a
// record directly or as the reference level for a noisy or pulsed one.
WaveformSettings quiet()
{
  WaveformSettings s;
  s.noise_rms = 0;
  s.pulses_per_channel = 0;
  return s;
}

TEST(WaveformModel, RecordsAgreeWithTheEventAndTheBoard)
{
  WaveformSettings s;
  // Five channels instead of the default eight give the mask 0x1F. With 62 samples they also give
  // an odd event_size, 4 + 5 * 62 / 2 = 159, while 100 samples give an even one, 254.
  s.channels = 5;
  s.V1720_samples = 100;
  s.V1724_samples = 62;
  WaveformModel const model(s);
  // The last two numbers exceed the 24-bit event counter: 2^24 + 5 must come back as 5 and 2^40 as
  // 0, while the sequence ID keeps both whole. 2^40 also wraps the trigger's 32-bit counter to 0.
  for (std::uint64_t event : {std::uint64_t{1}, std::uint64_t{977}, (std::uint64_t{1} << 24) + 5, std::uint64_t{1} << 40}) {
    for (BoardModel m : {BoardModel::V1720, BoardModel::V1724}) {
      std::vector<artdaq::Fragment> const frags = model.makeDigitizerFragments(m, event);
      ASSERT_EQ(frags.size(), m == BoardModel::V1720 ? 2u : 1u);
      std::size_t const samples = m == BoardModel::V1720 ? 100 : 62;
      for (std::size_t i = 0; i != frags.size(); ++i) {
        artdaq::Fragment const& f = frags[i];
        V172xFragment const v(f);
        // Default settings have two V1720 boards, numbered 0 and 1, so the single V1724 is board 2
        // and the trigger board further down is 3.
        unsigned const board = m == BoardModel::V1720 ? unsigned(i) : 2u;
        SCOPED_TRACE("event " + std::to_string(event) + ", board " + std::to_string(board));
        EXPECT_EQ(f.sequenceID(), event);
        EXPECT_EQ(f.fragmentID(), board);
        EXPECT_EQ(f.type(), m == BoardModel::V1720 ? kt30::fragment_type::V1720 : kt30::fragment_type::V1724);
        EXPECT_EQ(v.event_size(), 4 + 5 * samples / 2);
        EXPECT_EQ(model.eventSizeWords(m), v.event_size());
        // dataSize counts 64-bit words and event_size 32-bit ones, so an odd size rounds up: 254
        // gives 127 and 159 gives 80.
        EXPECT_EQ(f.dataSize(), (v.event_size() + 1) / 2);
        EXPECT_TRUE(v.fastVerify());
        EXPECT_EQ(unsigned{v.board_id()}, board);
        EXPECT_EQ(v.event_counter(), event & 0xFFFFFF);
        EXPECT_EQ(unsigned{v.channel_mask()}, 0x1Fu);
        std::uint16_t const top = (1u << WaveformModel::adcBits(m)) - 1;
        EXPECT_TRUE(std::all_of(v.dataBegin(), v.dataEnd(), [top](std::uint16_t a) { return a <= top; }));

        // An ASSERT, because the metadata is read through the pointer right after; going on
        // without a record would be pointless.
        ASSERT_TRUE(f.hasMetadata());
        auto const* md = f.metadata<V172xFragment::metadata>();
        EXPECT_EQ(md->v17xx_model, m == BoardModel::V1720 ? 20 : 24);
        EXPECT_EQ(md->sample_bits, WaveformModel::adcBits(m));
        EXPECT_EQ(md->sample_rate_MHz, m == BoardModel::V1720 ? 250 : 100);
        EXPECT_EQ(md->record_length, samples);
      }
    }
    artdaq::Fragment const trig = model.makeTriggerFragment(event, 17);
    EXPECT_EQ(trig.sequenceID(), event);
    EXPECT_EQ(trig.fragmentID(), 3u);
    EXPECT_TRUE(V1495Fragment(trig).fast_verify());
    EXPECT_EQ(V1495Fragment(trig).trigger_counter(), static_cast<std::uint32_t>(event));
    EXPECT_EQ(V1495Fragment(trig).run_number(), 17u);
    EXPECT_EQ(V1495Fragment(trig).board_id(), 3);
  }
}

TEST(WaveformModel, WithoutMetadataTheFragmentsCarryNone)
{
  WaveformSettings s;
  s.with_metadata = false;
  s.V1724_samples = 10;
  EXPECT_FALSE(WaveformModel(s).makeDigitizerFragment(BoardModel::V1724, 2, 1).hasMetadata());
}

TEST(WaveformModel, SameSeedSameDataInAnyOrder)
{
  WaveformSettings s;
  s.V1720_samples = 300;
  WaveformModel const a(s);
  WaveformModel const b(s);
  std::vector<artdaq::Fragment::RawWords> forward;
  for (std::uint64_t e = 1; e <= 4; ++e) forward.push_back(a.makeDigitizerFragment(BoardModel::V1720, 1, e).raw());
  // Model b walks the events backwards and makes another board first, so a generator that carried
  // state between calls would not reproduce what a made in forward order.
  for (std::uint64_t e = 4; e >= 1; --e) {
    b.makeDigitizerFragment(BoardModel::V1720, 0, e);  // other draws in between change nothing
    EXPECT_EQ(b.makeDigitizerFragment(BoardModel::V1720, 1, e).raw(), forward[e - 1]) << "event " << e;
  }
  EXPECT_NE(forward[0], forward[1]);

  s.seed = 2;
  // Board and event are the same as for forward[0]; only the seed has changed.
  EXPECT_NE(WaveformModel(s).makeDigitizerFragment(BoardModel::V1720, 1, 1).raw(), forward[0]);
}

TEST(WaveformModel, QuietChannelsSitOnTheirOwnBaseline)
{
  WaveformSettings s = quiet();
  s.V1720_samples = 50;
  WaveformModel const model(s);
  artdaq::Fragment const e1 = model.makeDigitizerFragment(BoardModel::V1720, 0, 1);
  artdaq::Fragment const e2 = model.makeDigitizerFragment(BoardModel::V1720, 0, 2);
  std::vector<std::uint16_t> levels;
  for (unsigned ch = 0; ch != 8; ++ch) {
    std::vector<std::uint16_t> const w = channel(e1, ch, 50);
    EXPECT_TRUE(std::all_of(w.begin(), w.end(), [&](std::uint16_t a) { return a == w[0]; })) << "channel " << ch;
    EXPECT_NEAR(w[0], 3700, 20) << "channel " << ch;
    // The offset belongs to the board and channel, not to the event, so event 2 must repeat event
    // 1 exactly.
    EXPECT_EQ(channel(e2, ch, 50), w) << "the pedestal of channel " << ch << " moved";
    levels.push_back(w[0]);
  }
  // std::unique drops only adjacent duplicates, hence the sort. At least five distinct levels
  // among the eight channels are required, since two offsets may coincide by chance.
  std::sort(levels.begin(), levels.end());
  EXPECT_GT(std::unique(levels.begin(), levels.end()) - levels.begin(), 4) << "channels share one baseline";
}

TEST(WaveformModel, NoiseHasTheRequestedSpread)
{
  WaveformSettings s = quiet();
  s.noise_rms = 10;
  s.V1724_samples = 20000;
  s.channels = 2;
  WaveformModel const model(s);
  // The reference has the default 2000 samples per channel and the noisy record 20000, so the two
  // are sliced with different lengths below. They can be compared because seed, board and channel
  // agree, and these fix the baseline.
  artdaq::Fragment const quiet_record = WaveformModel(quiet()).makeDigitizerFragment(BoardModel::V1724, 2, 3);
  artdaq::Fragment const noisy = model.makeDigitizerFragment(BoardModel::V1724, 2, 3);
  for (unsigned ch = 0; ch != 2; ++ch) {
    double const baseline = channel(quiet_record, ch, 2000)[0];
    std::vector<std::uint16_t> const w = channel(noisy, ch, 20000);
    double sum = 0, sum2 = 0;
    for (std::uint16_t a : w) {
      sum += a - baseline;
      sum2 += (a - baseline) * (a - baseline);
    }
    double const mean = sum / w.size();
    EXPECT_NEAR(mean, 0.0, 0.5) << "channel " << ch;
    // Subtracting the squared mean keeps a small shift from the reference level out of the spread.
    // For 20000 independent samples the mean itself scatters by only about 10 / sqrt(20000) =
    // 0.07, well inside the tolerance of 0.5.
    EXPECT_NEAR(std::sqrt(sum2 / w.size() - mean * mean), 10.0, 0.5) << "channel " << ch;
  }
}

TEST(WaveformModel, PulsesGoNegativeWithAFastRiseAndASlowerTail)
{
  WaveformSettings s = quiet();
  s.pulses_per_channel = 3;
  s.pulse_amplitude = 200;
  s.V1720_samples = 4000;
  WaveformModel const model(s);
  artdaq::Fragment const flat = WaveformModel(quiet()).makeDigitizerFragment(BoardModel::V1720, 1, 5);
  artdaq::Fragment const f = model.makeDigitizerFragment(BoardModel::V1720, 1, 5);
  unsigned below = 0, fast_edges = 0, slow_recoveries = 0;
  for (unsigned ch = 0; ch != 8; ++ch) {
    std::uint16_t const baseline = channel(flat, ch, 2000)[0];
    std::vector<std::uint16_t> const w = channel(f, ch, 4000);
    for (std::size_t i = 0; i != w.size(); ++i) {
      // Noise is off, so a sample can leave the baseline only through a pulse, and then only
      // downwards.
      EXPECT_LE(w[i], baseline) << "channel " << ch << " sample " << i;
      below += w[i] < baseline;
      // A fast edge falls from the baseline by more than 50 counts within two samples, such as
      // 3700 followed two samples later by 3640. The index check keeps w[i + 2] inside the
      // channel.
      if (i + 2 < w.size() && w[i] == baseline && baseline - w[i + 2] > 50) ++fast_edges;
      // A slow recovery starts over 50 counts down, never falls over the next two samples and is
      // still over 20 down at the end: 3600, 3610, 3620 counts for a baseline of 3700.
      if (i + 2 < w.size() && w[i] + 50 < baseline && w[i + 2] + 20 < baseline && w[i + 1] >= w[i] && w[i + 2] >= w[i + 1]) ++slow_recoveries;
    }
  }
  EXPECT_GT(below, 100u);
  EXPECT_GT(fast_edges, 3u);
  EXPECT_GT(slow_recoveries, 3u);
}

TEST(WaveformModel, SamplesAreClippedToTheAdcRange)
{
  for (BoardModel m : {BoardModel::V1720, BoardModel::V1724}) {
    std::uint16_t const top = (1u << WaveformModel::adcBits(m)) - 1;
    for (double baseline : {0.0, double(top)}) {
      WaveformSettings s;
      s.noise_rms = 40;
      s.pulse_amplitude = 100000;  // pulses run into the floor
      // In the V1724 round the high baseline is 16383, which the constructor would refuse for the
      // 12-bit V1720, so that one is capped at 4095.
      s.baseline_V1720 = std::min(baseline, 4095.0);
      s.baseline_V1724 = baseline;
      WaveformModel const model(s);
      artdaq::Fragment const f = model.makeDigitizerFragment(m, 0, 9);
      V172xFragment const v(f);
      auto const [lo, hi] = std::minmax_element(v.dataBegin(), v.dataEnd());
      EXPECT_EQ(*lo, 0u);
      // Only the high baseline has to reach the top code. For baseline 0 the comparison is of *hi
      // with itself, and the next line alone bounds it.
      EXPECT_EQ(*hi, baseline == 0 ? *hi : top);
      EXPECT_LE(*hi, top);
    }
  }
}

TEST(WaveformModel, FaultsHitEveryNthEventOnBoardZeroOnly)
{
  WaveformSettings s;
  s.V1720_samples = 10;
  s.V1724_samples = 10;
  s.bad_counter_every = 3;
  s.bad_adc_count_every = 2;
  s.drop_V1495_every = 4;
  WaveformModel const model(s);
  for (std::uint64_t e = 1; e <= 12; ++e) {
    SCOPED_TRACE("event " + std::to_string(e));
    artdaq::Fragment const b0 = model.makeDigitizerFragment(BoardModel::V1720, 0, e);
    artdaq::Fragment const b1 = model.makeDigitizerFragment(BoardModel::V1720, 1, e);
    // Event 3 reports counter 4. Events 6 and 12 carry both the counter and the size fault, so the
    // two are also seen together.
    EXPECT_EQ(V172xFragment(b0).event_counter(), e % 3 == 0 ? e + 1 : e);
    // A correct record here has 4 + 8 * 10 / 2 = 44 words; the fault makes it 43.
    EXPECT_EQ(V172xFragment(b0).event_size(), e % 2 == 0 ? 43u : 44u);
    EXPECT_TRUE(V172xFragment(b0).fastVerify());
    EXPECT_EQ(V172xFragment(b1).event_counter(), e);
    EXPECT_EQ(V172xFragment(b1).event_size(), 44u);
    EXPECT_EQ(model.dropsTrigger(e), e % 4 == 0);
  }
  // The default interval 0 means never, and it is tested before the modulo, so nothing divides by
  // zero.
  EXPECT_FALSE(WaveformModel(WaveformSettings{}).dropsTrigger(4));
}

TEST(WaveformModel, SettingsOutOfRangeAreRefusedByName)
{
  struct Case {
    char const* key;
    // A plain function pointer suffices because the lambdas below capture nothing.
    void (*spoil)(WaveformSettings&);
  };
  // Each case breaks one rule of otherwise default settings. 30 + 3 boards exceed 32, one channel
  // of 3 samples leaves half a 32-bit word, and 8 * 2^26 / 2 = 2^28 words no longer fit 28 bits.
  Case const cases[] = {
    {"channels", [](WaveformSettings& s) { s.channels = 0; }},
    {"channels", [](WaveformSettings& s) { s.channels = 9; }},
    {"V1720_boards", [](WaveformSettings& s) { s.V1720_boards = 30; s.V1724_boards = 3; }},
    {"V1720_samples", [](WaveformSettings& s) { s.channels = 1; s.V1720_samples = 3; }},
    {"V1724_samples", [](WaveformSettings& s) { s.channels = 8; s.V1724_samples = 1u << 26; }},
    {"baseline_V1720", [](WaveformSettings& s) { s.baseline_V1720 = 4096; }},
    {"baseline_V1724", [](WaveformSettings& s) { s.baseline_V1724 = -1; }},
    {"noise_rms", [](WaveformSettings& s) { s.noise_rms = -0.5; }},
    {"pulses_per_channel", [](WaveformSettings& s) { s.pulses_per_channel = 1001; }},
    {"pulse_amplitude", [](WaveformSettings& s) { s.pulse_amplitude = -1; }},
  };
  for (Case const& c : cases) {
    WaveformSettings s;
    c.spoil(s);
    try {
      WaveformModel model(s);
      // Reached only when the constructor did not throw. The failure is not fatal, so the
      // remaining cases still run.
      ADD_FAILURE() << "accepted a bad " << c.key;
    } catch (std::runtime_error const& e) {
      // The quotes are part of the search, so the message must hold the whole key, not merely a
      // longer name containing it.
      EXPECT_NE(std::string(e.what()).find('"' + std::string(c.key) + '"'), std::string::npos) << e.what();
    }
  }
  WaveformModel const model(WaveformSettings{});
  // A board id is an argument, not a setting, so it is checked at the call and with another
  // exception type; 32 is the first value beyond five bits.
  EXPECT_THROW(model.makeDigitizerFragment(BoardModel::V1720, 32, 1), std::out_of_range);
}

}  // namespace
