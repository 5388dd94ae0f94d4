// Exponential codes: rleAndCompress and its decoders.
#include "Compression/Codes.h"
#include "Compression/Encoder.h"
#include "Compression/ExpDecode.h"
#include "Compression/ExpEncode.h"
#include "Compression/SymTable.h"
#include "TestData.h"
#include "cetlib_except/exception.h"

#include <gtest/gtest.h>

using namespace kt30;
using kt30::test::Samples;

namespace {

// Round-trips samples through the exponential codes of each family. encode() makes a 50-entry
// table from the family's code function, compresses into a buffer of the size a caller would give,
// and trims it to the words used; the tests then decode with the matching function and compare
// every sample. A last test compares the sizes two families reach on data of mixed scale.
struct Family {
  char const* name;
  Func f;
  std::size_t (*decode)(std::size_t, reg_type, DataVec const&, adc_type*, adc_type*);
};

// PodOnRecordsOfMixedScale picks entries 0 and 1 by position, so pod and subexp0 must stay in
// front.
Family const kFamilies[] = {
  {"pod", pod, decodePod},
  {"subexp0", subexp<0>, decodeSubexp0},
  {"subexp1", subexp<1>, decodeSubexp1},
};

struct Coded {
  DataVec words;
  reg_type bits;
};

Coded encode(Family const& fam, std::size_t width, Samples const& s, std::uint32_t bias = 0)
{
  SymTable table;
  generateTable(fam.f, table, 50);
  Coded c;
  c.words.assign(test::callerWords(s.size()), 0);
  c.bits = rleAndCompress(width, s.data(), s.data() + s.size(), c.words, table, bias);
  // Checked before the resize, which would otherwise make room for any bit count and hide an
  // overrun.
  EXPECT_LE(c.bits, 64 * c.words.size());
  c.words.resize((c.bits + 63) / 64);
  return c;
}

}  // namespace

TEST(ExpCode, RoundTrips)
{
  Samples above_width = test::noisyWaveform(3000, 12, 3.0);
  // Twelve bits reach only 4095, so this sample lies outside the stated width and must still come
  // back unchanged.
  above_width[5] = 0xFFFF;
  struct Case {
    char const* name;
    std::size_t width;
    Samples samples;
  } const cases[] = {
    {"empty", 12, {}},
    {"one_sample", 12, {4095}},
    {"all_equal", 14, Samples(4000, 9000)},
    {"v1720", 12, test::noisyWaveform(20000, 12, 3.0)},
    {"v1724", 14, test::noisyWaveform(20000, 14, 6.0)},
    {"width0", 0, test::noisyWaveform(999, 12, 2.0)},
    {"above_width", 12, above_width},
    {"full_range_random", 16, test::uniformRandom(5000)},
    {"alternating_extremes", 16, [] { Samples s(1000); for (std::size_t i = 0; i < s.size(); ++i) s[i] = i % 2 ? 0xFFFF : 0; return s; }()},
  };
  for (Family const& fam : kFamilies) {
    for (Case const& c : cases) {
      SCOPED_TRACE(std::string(fam.name) + " " + c.name);
      // The bias of 17 goes to the encoder alone; the decoder gets no such argument, and the
      // samples must still match.
      Coded const code = encode(fam, c.width, c.samples, 17);
      // One 64-bit header plus 16 bits a sample is the ceiling, so random data may grow by the
      // header only. The empty case must fit in 64 bits.
      EXPECT_LE(code.bits, 64 + 16 * c.samples.size());
      Samples out(c.samples.size());
      EXPECT_EQ(fam.decode(c.width, code.bits, code.words, out.data(), out.data() + out.size()),
                c.samples.size());
      EXPECT_EQ(out, c.samples);
      // decodePod takes every family.
      Samples any(c.samples.size());
      decodePod(c.width, code.bits, code.words, any.data(), any.data() + any.size());
      EXPECT_EQ(any, c.samples);
    }
  }
}

TEST(ExpCode, PodOnRecordsOfMixedScale)
{
  // Four quarters of very different scale: one Rice parameter for all, the
  // escapes take the large differences, and pod still beats subexp0.
  Samples s;
  double const sigma[] = {0.5, 40.0, 3.0, 400.0};
  for (int q = 0; q < 4; ++q) {
    // Each quarter has its own seed, so the parts are not scaled copies of one noise sequence.
    Samples part = test::noisyWaveform(4000, 16, sigma[q], 20 + q);
    s.insert(s.end(), part.begin(), part.end());
  }
  Coded const p = encode(kFamilies[0], 16, s);
  Samples out(s.size());
  decodePod(16, p.bits, p.words, out.data(), out.data() + out.size());
  EXPECT_EQ(out, s);
  Coded const e0 = encode(kFamilies[1], 16, s);
  EXPECT_LT(p.bits, e0.bits);
}
