// buildTable: optimal length-limited codes.
#include "Compression/SymTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <queue>

using namespace kt30;

namespace {

// The weighted length of a table, the escape weighing 1.
std::uint64_t cost(SymTable const& t, Histogram const& h)
{
  std::uint64_t c = 0;
  // The escape is tested first because its symbol lies beyond the 65536 counts and must not be
  // used as an index into h.
  for (SymCode const& e : t) c += e.length * (e.symbol == kEscapeSymbol ? 1 : h[e.symbol]);
  return c;
}

// Unlimited Huffman cost of the counted symbols and an escape of weight 1.
std::uint64_t huffmanCost(Histogram const& h)
{
  // std::greater turns the queue round, so top() is the smallest weight.
  std::priority_queue<std::uint64_t, std::vector<std::uint64_t>, std::greater<>> q;
  for (std::uint64_t w : h)
    if (w) q.push(w);
  q.push(1);
  std::uint64_t c = 0;
  while (q.size() > 1) {
    std::uint64_t a = q.top();
    q.pop();
    std::uint64_t b = q.top();
    q.pop();
    // Joining two subtrees puts one more bit on all the symbols below, so the sums add up to the
    // weighted length. Weights 1, 1, 2 give 2 + 4 = 6, the same as 1*2 + 1*2 + 2*1.
    c += a + b;
    q.push(a + b);
  }
  return c;
}

// The best cost over all length assignments up to max_length (small sets).
std::uint64_t bruteForceCost(std::vector<std::uint64_t> const& w, unsigned max_length)
{
  std::vector<unsigned> len(w.size(), 1);
  std::uint64_t best = ~std::uint64_t{0};
  for (;;) {
    std::uint64_t kraft = 0, c = 0;
    for (std::size_t i = 0; i < w.size(); ++i) {
      // The Kraft sum in units of 2^-max_length, to stay in integers. With a limit of 3, length 1
      // adds 4 and length 3 adds 1, and a prefix code exists when the total is at most 8.
      kraft += std::uint64_t{1} << (max_length - len[i]);
      c += w[i] * len[i];
    }
    if (kraft <= (std::uint64_t{1} << max_length)) best = std::min(best, c);
    // Counts through the assignments like an odometer: positions at the limit go back to 1 and the
    // next one moves up. The search ends when all are at the limit, after max_length^n rounds, 5^8
    // = 390625 at most here.
    std::size_t i = 0;
    while (i < len.size() && len[i] == max_length) len[i++] = 1;
    if (i == len.size()) return best;
    ++len[i];
  }
}

void expectSound(SymTable const& t, unsigned max_length)
{
  EXPECT_NO_THROW(validateTable(t));
  EXPECT_EQ(std::count_if(t.begin(), t.end(), [](SymCode const& c) { return c.symbol == kEscapeSymbol; }), 1);
  for (SymCode const& c : t) EXPECT_LE(c.length, max_length);
}

}  // namespace

TEST(TableBuild, MatchesHuffmanWhenTheLimitIsLoose)
{
  Histogram h(0x10000, 0);
  std::uint64_t w = 1;
  // The added 1 keeps all forty counts above zero, so none drops out of the table; they begin 8,
  // 57, 400.
  for (std::size_t s = 100; s < 140; ++s) h[s] = (w = w * 7 % 1009 + 1);
  SymTable const t = buildTable(h, 32);
  expectSound(t, 32);
  // Costs are compared rather than lengths, since equal weights can allow several optimal sets of
  // lengths.
  EXPECT_EQ(cost(t, h), huffmanCost(h));
}

TEST(TableBuild, OptimalUnderATightLimit)
{
  Histogram h(0x10000, 0);
  std::vector<std::uint64_t> const weights = {1000, 500, 100, 20, 3, 2, 1};
  for (std::size_t i = 0; i < weights.size(); ++i) h[i * 3] = weights[i];
  std::vector<std::uint64_t> all = weights;
  all.push_back(1);  // the escape
  // At 3 the eight entries have no choice but three bits each; the looser limits leave room for
  // shorter codes.
  for (unsigned limit : {3u, 4u, 5u}) {
    SCOPED_TRACE(limit);
    SymTable const t = buildTable(h, limit);
    expectSound(t, limit);
    EXPECT_EQ(cost(t, h), bruteForceCost(all, limit));
  }
  EXPECT_ANY_THROW(buildTable(h, 2));  // eight codes need three bits
  EXPECT_ANY_THROW(buildTable(h, 0));
  EXPECT_ANY_THROW(buildTable(h, 33));
}

TEST(TableBuild, CanonicalAndComplete)
{
  Histogram h(0x10000, 0);
  h[5] = 10;
  h[9] = 10;
  h[65535] = 1;
  SymTable const t = buildTable(h, 16);
  // Sorted by length then symbol; the escape is the last of its length.
  ASSERT_EQ(t.size(), 4u);
  std::uint64_t kraft = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    kraft += std::uint64_t{1} << (16 - t[i].length);
    if (i != 0) {
      EXPECT_TRUE(t[i - 1].length < t[i].length ||
                  (t[i - 1].length == t[i].length && t[i - 1].symbol < t[i].symbol));
    }
  }
  // Equality means that no bit pattern is left unused: lengths 1, 2, 3, 3 give 32768 + 16384 + 2 *
  // 8192 = 65536.
  EXPECT_EQ(kraft, std::uint64_t{1} << 16);
  // With nothing counted the escape stands alone and still gets a one-bit code.
  SymTable const only_escape = buildTable(Histogram{}, 8);
  ASSERT_EQ(only_escape.size(), 1u);
  EXPECT_EQ(only_escape[0], (SymCode{kEscapeSymbol, 0, 1}));
}
