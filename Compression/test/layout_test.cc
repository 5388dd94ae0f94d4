// The documented code layout, bit for bit, for a few small codes.
#include "Compression/Encoder.h"
#include "Compression/ExpEncode.h"
#include "Compression/SymTable.h"
#include "TestData.h"

#include <gtest/gtest.h>

using namespace kt30;
using kt30::test::Samples;

TEST(Layout, Subexp0CodeOfDifferences)
{
  Samples s(100, 1000);  // differences 1000, then zeros
  DataVec out(test::callerWords(s.size()), 0);
  reg_type const bits = rleAndCompress(ExpFamily::Subexp0, s.data(), s.data() + s.size(),
                                       out.data(), out.size());
  // subexp0 of zigzag(1000) = 2000: eleven ones, a zero, the ten low bits
  // 1111010000; then 99 codes "0".
  EXPECT_EQ(bits, 64u + 22 + 99);
  EXPECT_EQ(out[0] & 0xFFFFFFFF, 0xA3u);  // subexp0, coded, one stream
  EXPECT_EQ(out[1] & 0xFFFFFF, 0x40EFFFu);
  EXPECT_EQ(out[1] >> 24, 0u);
}

TEST(Layout, PodParameterOfARecordWithAFewLargeDifferences)
{
  // 128 samples rising by 3 and 6 in turns of 16 (zigzag symbols 6 and 12),
  // with one jump up and back by 2000 (two escapes of 32 bits). Rice
  // parameter 3 codes them in 62 x 4 + 64 x 5 + 2 x 32 bits; 2 and 4 need 64
  // and 62 bits more, the stored form 12 bits a sample.
  Samples s(128);
  int v = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    int const d = i == 40 ? 2000 : i == 41 ? -2000 : (i / 16) % 2 ? 6 : 3;
    v += d;
    s[i] = static_cast<adc_type>(v);
  }
  DataVec out(test::callerWords(s.size()), 0);
  reg_type const bits =
    rleAndCompress(ExpFamily::Pod, s.data(), s.data() + s.size(), out.data(), out.size());
  EXPECT_EQ(out[0] & 0xFFFFFF, 0xA2u);  // pod, coded, one stream
  EXPECT_EQ((out[1] >> 4) & 0xF, 3u);   // the stream's first four bits
  EXPECT_EQ(bits, 64u + 4 + 62 * 4 + 64 * 5 + 2 * 32);
}

TEST(Layout, TableCodeWithEscape)
{
  SymTable const t = {{0, 0b0, 1}};  // the escape gets the free code "1"
  Samples s(200, 0);
  s[0] = 0xABCD;
  DataVec out(test::callerWords(s.size()), 0);
  reg_type const bits = Encoder(t, false)(s.data(), s.data() + s.size(), out);
  EXPECT_EQ(bits, 64u + 17 + 199);
  EXPECT_EQ(out[0] & 0xFFFF, 0xA1u);  // table code, coded, plain, one stream
  EXPECT_EQ(out[1] & 0xFFFFFF, 0x80E6D5u);  // 1 1010101111001101 0...
}

TEST(Layout, StoredAtTheNeededWidth)
{
  Samples const s = {5, 2, 7};  // three bits each beat any code here
  DataVec out(test::callerWords(s.size()), 0);
  reg_type const bits = Encoder(SymTable{}, false)(s.data(), s.data() + s.size(), out);
  EXPECT_EQ(bits, 64u + 9);
  EXPECT_EQ(out[0] & 0xFFFF, 0xA1u | 1u << 8 | 3u << 11);
  EXPECT_EQ(out[1], 0x80ABu);  // 101 010 111 -> bytes 10101011, 10000000
}

TEST(Layout, NothingPastTheCode)
{
  // Uniform samples make every coded attempt lose to the stored form after
  // it has written into the caller's buffer; the waveform is coded.
  Samples const inputs[] = {test::uniformRandom(2000), test::noisyWaveform(2000, 12, 3.0)};
  SymTable pod_table;
  generateTable(pod, pod_table, 50);
  Encoder const plain(SymTable{}, false), diffs(SymTable{}, true);
  for (Samples const& s : inputs) {
    for (int coder = 0; coder < 5; ++coder) {
      SCOPED_TRACE(coder);
      DataVec out(test::callerWords(s.size()), 0);
      adc_type const* const b = s.data();
      adc_type const* const e = b + s.size();
      reg_type bits = 0;
      if (coder == 0) bits = plain(b, e, out);
      if (coder == 1) bits = diffs(b, e, out);
      if (coder == 2) bits = rleAndCompress(12, b, e, out, pod_table, 0);
      if (coder >= 3) {
        ExpFamily const f = coder == 3 ? ExpFamily::Subexp0 : ExpFamily::Subexp1;
        bits = rleAndCompress(f, b, e, out.data(), out.size());
      }
      std::size_t const words = (bits + 63) / 64;
      ASSERT_LE(words, out.size());
      for (std::size_t w = words; w < out.size(); ++w) EXPECT_EQ(out[w], 0u) << "word " << w;
    }
  }
}
