// Table codes: Encoder and Decoder round trips, the size bound and the
// decoder's answer to damaged code.
#include "Compression/Decoder.h"
#include "Compression/Encoder.h"
#include "Compression/SymTable.h"
#include "TestData.h"
#include "cetlib_except/exception.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kt30;
using kt30::test::Samples;

namespace {

SymTable trainedTable(Samples const& s, bool diffs, unsigned max_length = 20)
{
  Histogram h;
  addToHistogram(s.data(), s.data() + s.size(), diffs, h);
  return buildTable(h, max_length);
}

struct Coded {
  DataVec words;
  reg_type bits;
};

Coded encode(Encoder const& enc, Samples const& s)
{
  Coded c;
  c.words.assign(test::callerWords(s.size()), 0);
  c.bits = enc(s.data(), s.data() + s.size(), c.words);
  EXPECT_LE(c.bits, 64 * c.words.size());
  c.words.resize((c.bits + 63) / 64);
  return c;
}

Samples decode(Decoder const& dec, Coded const& c, std::size_t n, bool diffs)
{
  Samples out(n);
  dec(c.bits, c.words, out.data(), out.data() + n, diffs);
  return out;
}

struct RoundTrip {
  std::string name;
  Samples samples;
  bool diffs;
  // The table: trained on other samples of the same kind, or given.
  SymTable table;
};

std::vector<RoundTrip> roundTrips()
{
  Samples const v1720 = test::noisyWaveform(20000, 12, 3.0, 1);
  Samples const v1724 = test::noisyWaveform(20000, 14, 6.0, 2);
  SymTable const t1720 = trainedTable(test::noisyWaveform(20000, 12, 3.0, 11), false);
  SymTable const t1724d = trainedTable(test::noisyWaveform(20000, 14, 6.0, 12), true);
  Samples above_width = v1720;
  above_width[100] = 0xFFFF;  // a 16-bit sample among 12-bit ones
  above_width[101] = 0x1000;
  SymTable sparse;  // knows three symbols, none of the data's
  sparse.push_back(SymCode{7, 0b0, 1});
  sparse.push_back(SymCode{8, 0b10, 2});
  sparse.push_back(SymCode{9, 0b110, 3});
  // A complete code without an escape entry: the escape takes half of a
  // split code. Few enough escapes that the coded form beats the stored one.
  SymTable const complete{SymCode{0, 0b0, 1}, SymCode{1, 0b1, 1}};
  Samples mostly_known(64, 0);
  for (std::size_t i = 3; i < mostly_known.size(); i += 9) mostly_known[i] = 1;
  mostly_known[10] = 0x0FFF;
  mostly_known[50] = 2;
  return {
    {"empty", {}, false, t1720},
    {"empty_diffs", {}, true, t1724d},
    {"one_sample", {1234}, false, t1720},
    {"one_sample_diffs", {65535}, true, t1724d},
    {"all_equal", Samples(5000, 3000), false, t1720},
    {"all_equal_diffs", Samples(5000, 3000), true, t1724d},
    {"all_zero_width0", Samples(777, 0), false, t1720},
    {"v1720_plain", v1720, false, t1720},
    {"v1720_diffs", v1720, true, t1724d},
    {"v1724_diffs", v1724, true, t1724d},
    {"v1724_plain_with_v1720_table", v1724, false, t1720},
    {"above_width", above_width, false, t1720},
    {"full_range_random", test::uniformRandom(10000), false, t1720},
    {"full_range_random_diffs", test::uniformRandom(10000), true, t1724d},
    {"sparse_table", v1720, false, sparse},
    {"sparse_table_diffs", v1720, true, sparse},
    {"empty_table", v1720, true, SymTable{}},
    {"complete_table_without_escape", mostly_known, false, complete},
    {"odd_sizes_multi_stream", Samples(v1720.begin(), v1720.begin() + 1027), false, t1720},
  };
}

}  // namespace

TEST(TableCode, RoundTrips)
{
  for (RoundTrip const& rt : roundTrips()) {
    SCOPED_TRACE(rt.name);
    Encoder const enc(rt.table, rt.diffs);
    Decoder const dec(rt.table);
    Coded const c = encode(enc, rt.samples);
    Samples decoded;  // a refused code fails here, under the case's name
    EXPECT_NO_THROW(decoded = decode(dec, c, rt.samples.size(), rt.diffs));
    EXPECT_EQ(decoded, rt.samples);
    // The code is never larger than the samples stored in full.
    EXPECT_LE(c.bits, 64 + 16 * rt.samples.size());
  }
}

TEST(TableCode, CodesOfEveryLengthAndEscapes)
{
  // Counts falling by half: codes from 1 to 32 bits, so the decoder's
  // first lookup, its second level and its search for the longest codes are
  // all used, along with escapes for the symbols without a code.
  Histogram h(0x10000, 0);
  for (unsigned k = 0; k < 40; ++k) h[1000 + 37 * k] = std::uint64_t{1} << (40 - k);
  SymTable const table = buildTable(h, 32);
  unsigned longest = 0;
  for (SymCode const& c : table) longest = std::max<unsigned>(longest, static_cast<unsigned>(c.length));
  ASSERT_EQ(longest, 32u);
  Samples s;
  for (int rep = 0; rep < 30; ++rep)
    for (unsigned k = 0; k < 40; ++k) s.push_back(static_cast<adc_type>(1000 + 37 * k));
  for (std::size_t i = 0; i < 500; ++i) s.push_back(static_cast<adc_type>(i * 7919));  // escapes
  for (bool diffs : {false, true}) {
    Encoder const enc(table, diffs);
    Decoder const dec(table);
    Coded const c = encode(enc, s);
    EXPECT_EQ(decode(dec, c, s.size(), diffs), s);
  }
}

TEST(TableCode, OutputDoesNotDependOnTheBufferContents)
{
  // A reused code vector holds old words: the code (up to its last word)
  // must come out the same as in a fresh one, for the coded and the stored
  // form and for a buffer too small for the fast writer.
  Samples const noise = test::noisyWaveform(3001, 12, 3.0, 3);
  Samples const random = test::uniformRandom(999);
  Encoder const enc(trainedTable(noise, true), true);
  for (Samples const* s : {&noise, &random}) {
    for (std::size_t words : {test::callerWords(s->size()), maxCodeWords(s->size())}) {
      DataVec fresh(words, 0), dirty(words, ~reg_type{0});
      reg_type const bits = enc(s->data(), s->data() + s->size(), fresh);
      ASSERT_EQ(enc(s->data(), s->data() + s->size(), dirty), bits);
      std::size_t const used = (bits + 63) / 64;
      EXPECT_TRUE(std::equal(fresh.begin(), fresh.begin() + static_cast<long>(used), dirty.begin()));
    }
  }
}
