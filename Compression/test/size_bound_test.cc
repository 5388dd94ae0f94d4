// The worst case: every coder fits any input in maxCodeWords(samples) words,
// which twice a digitizer payload always exceeds, and refuses an output that
// is too small without touching it.
#include "Compression/Decoder.h"
#include "Compression/Encoder.h"
#include "Compression/ExpDecode.h"
#include "Compression/ExpEncode.h"
#include "Compression/SymTable.h"
#include "TestData.h"
#include "cetlib_except/exception.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

using namespace kt30;
using kt30::test::Samples;

TEST(SizeBound, AnyInputFitsTheBound)
{
  // A table that makes every symbol of random data long: 16 bits of escape
  // plus a long escape code.
  Histogram h(0x10000, 0);
  for (std::size_t s = 0; s < 40; ++s) h[s] = 1000000 >> (s % 20);
  SymTable const long_escape = buildTable(h, 32);
  Encoder const plain(long_escape, false), diffs(long_escape, true);
  for (std::size_t n : {0, 1, 3, 255, 256, 257, 4096, 50001}) {
    SCOPED_TRACE(n);
    EXPECT_GE(test::callerWords(n), maxCodeWords(n));
    Samples const s = test::uniformRandom(n, static_cast<unsigned>(n));
    for (int coder = 0; coder < 5; ++coder) {
      DataVec out(maxCodeWords(n), 0);
      reg_type bits = 0;
      if (coder == 0) bits = plain(s.data(), s.data() + n, out);
      if (coder == 1) bits = diffs(s.data(), s.data() + n, out);
      if (coder >= 2) {
        ExpFamily const f[] = {ExpFamily::Pod, ExpFamily::Subexp0, ExpFamily::Subexp1};
        bits = rleAndCompress(f[coder - 2], s.data(), s.data() + n, out.data(), out.size());
      }
      EXPECT_LE(bits, 64 + 16 * n);
      EXPECT_EQ(out.size(), maxCodeWords(n));
    }
  }
}

// The coders store eight bytes a code and check how far they have come only
// every few codes; when the codes come out longer than the stored samples
// they give up and store them. On the way they must never have written past
// the caller's words, even with codes of the longest length (49 bits) and an
// output just large enough for the attempt to run in place (the stored size
// and 64 bytes).
TEST(SizeBound, AnAttemptGivenUpStaysInTheCallersWords)
{
  // Counts 1, 1, 2, 4, ..., 2^31: codes of 1 to 32 bits that leave no code
  // free, so the escape is 33 bits and an escaped symbol 49.
  Histogram h(0x10000, 0);
  std::uint64_t count = 1;
  for (std::size_t s = 0; s < 33; ++s) {
    h[s] = count;
    if (s != 0) count *= 2;
  }
  SymTable const longest = buildTable(h, 32);
  Encoder const plain(longest, false), diffs(longest, true);
  for (std::size_t n : {256, 1000, 4096, 4099}) {
    SCOPED_TRACE(n);
    Samples const s = test::uniformRandom(n, static_cast<unsigned>(n) + 3);
    std::size_t const words = ((64 + 16 * n - 1) / 8 + 64 + 7) / 8;
    for (int coder = 0; coder < 5; ++coder) {
      SCOPED_TRACE(coder);
      std::vector<reg_type> out(words);  // exactly these words on the heap
      reg_type bits = 0;
      if (coder == 0) bits = plain(s.data(), s.data() + n, out.data(), out.size());
      if (coder == 1) bits = diffs(s.data(), s.data() + n, out.data(), out.size());
      if (coder >= 2) {
        ExpFamily const f[] = {ExpFamily::Pod, ExpFamily::Subexp0, ExpFamily::Subexp1};
        bits = rleAndCompress(f[coder - 2], s.data(), s.data() + n, out.data(), out.size());
      }
      EXPECT_EQ(bits, 64 + 16 * n) << "stored";
    }
  }
}

TEST(SizeBound, TooSmallOutputThrowsAndStaysUntouched)
{
  Samples const s = test::uniformRandom(1000);
  SymTable pod_table;
  generateTable(pod, pod_table, 50);
  DataVec out(10, 0x5555);
  EXPECT_THROW(Encoder(SymTable{}, false)(s.data(), s.data() + s.size(), out), cet::exception);
  EXPECT_THROW(rleAndCompress(12, s.data(), s.data() + s.size(), out, pod_table, 0), cet::exception);
  EXPECT_EQ(out, DataVec(10, 0x5555));
}

// What a decoder's caller may allocate for a code: never fewer samples than
// the code holds, the bits after the header at the shortest code (or the
// stored width) otherwise, and no bound only where a stored code spends no
// bits on a sample. A code of another family is bounded at the decoder's own
// shortest code, never by its stored width.
TEST(SizeBound, MaxSamplesBoundsWhatACodeCanHold)
{
  SymTable const table = {{100, 0b0, 1}, {101, 0b10, 2}, {kEscapeSymbol, 0b11, 2}};
  Decoder const decode(table);
  Encoder const plain(table, false);
  struct Case {
    char const* what;
    Samples samples;
    bool unbounded;  // a stored code of width 0
  } const cases[] = {
    {"random samples", test::uniformRandom(1000), false},
    {"symbols of the table's shortest code", Samples(300, 100), false},
    {"all zero", Samples(1000, 0), true},
    {"no samples", Samples{}, true},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    std::size_t const n = c.samples.size();
    for (int coder = 0; coder < 4; ++coder) {
      SCOPED_TRACE(coder);
      DataVec code(maxCodeWords(n), 0);
      std::optional<std::uint64_t> bound;
      reg_type bits = 0;
      if (coder == 0) {
        bits = plain(c.samples.data(), c.samples.data() + n, code);
        bound = decode.maxSamples(bits, code);
      } else {
        ExpFamily const f[] = {ExpFamily::Pod, ExpFamily::Subexp0, ExpFamily::Subexp1};
        bits = rleAndCompress(f[coder - 1], c.samples.data(), c.samples.data() + n, code.data(), code.size());
        bound = maxExpSamples(bits, code);
        // To the table decoder this is a foreign code: bounded at one bit a sample.
        EXPECT_EQ(decode.maxSamples(bits, code), bits - 64);
      }
      EXPECT_EQ(!bound, c.unbounded);
      if (bound) {
        EXPECT_GE(*bound, n);
      }
    }
  }

  DataVec code(maxCodeWords(300), 0);
  reg_type const bits = plain(cases[1].samples.data(), cases[1].samples.data() + 300, code);
  EXPECT_EQ(decode.maxSamples(bits, code), bits - 64) << "one bit a sample, the table's shortest code";
  EXPECT_EQ(decode.maxSamples(63, code), 0u);
  EXPECT_EQ(decode.maxSamples(bits, DataVec{}), 0u);
  DataVec subexp1(maxCodeWords(300), 0);
  Samples const steps(300, 5);  // coded: each difference but the first is 0, two bits
  reg_type const subexp1_bits =
    rleAndCompress(ExpFamily::Subexp1, steps.data(), steps.data() + 300, subexp1.data(), subexp1.size());
  EXPECT_EQ(maxExpSamples(subexp1_bits, subexp1), (subexp1_bits - 64) / 2) << "subexp1's shortest code is 2 bits";
}
