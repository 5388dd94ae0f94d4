// The worst case: every coder fits any input in maxCodeWords(samples) words,
// which twice a digitizer payload always exceeds, and refuses an output that
// is too small without touching it.
#include "Compression/Encoder.h"
#include "Compression/ExpEncode.h"
#include "Compression/SymTable.h"
#include "TestData.h"
#include "cetlib_except/exception.h"

#include <gtest/gtest.h>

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
