// Compression-ratio statistics.
#include "Compression/StatsKeeper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <sstream>

using kt30::StatsKeeper;

namespace {
std::string printed(StatsKeeper const& s)
{
  std::ostringstream os;
  os << s;
  return os.str();
}
}  // namespace

TEST(StatsKeeper, Bins)
{
  struct Case {
    std::uint64_t orig, comp, bin;
  } const cases[] = {
    {100, 29, 28},  // 100 x 0.29 is 28.999999999999996
    {100, 57, 56}, {100, 199, 199}, {100, 100, 100}, {100, 200, 199},
    {100, 5000, 199}, {100, 0, 0}, {7, 1, 14},
    {0, 0, 199},  // not a number: kept in the last bin
  };
  for (Case const& c : cases) {
    StatsKeeper s;
    s.put(c.orig, c.comp);
    ASSERT_EQ(s.bins().size(), 200u);
    EXPECT_EQ(s.bins()[c.bin], 1u) << c.orig << " " << c.comp;
    EXPECT_EQ(std::accumulate(s.bins().begin(), s.bins().end(), std::uint64_t{0}), 1u);
  }
}

TEST(StatsKeeper, MeanAndDeviation)
{
  StatsKeeper none;
  EXPECT_EQ(printed(none), "mean=0, std=0\n");
  StatsKeeper one;
  one.put(4, 1);
  EXPECT_EQ(one.mean(), 0.25);
  EXPECT_TRUE(std::isnan(one.s()));
  StatsKeeper many;
  // Welford's update, step by step, compared exactly: with these ratios a
  // two-pass mean or deviation, or m2 updated before the mean, gives other
  // bits.
  std::uint64_t const comp_sizes[] = {25, 50, 75, 30, 1, 99};
  double mean = 0, m2 = 0;
  std::uint64_t n = 0;
  for (std::uint64_t c : comp_sizes) {
    many.put(100, c);
    double const ratio = static_cast<double>(c) / 100.0;
    ++n;
    double const delta = ratio - mean;
    mean += delta / static_cast<double>(n);
    m2 += delta * (ratio - mean);
  }
  EXPECT_EQ(many.mean(), mean);
  EXPECT_EQ(many.s(), std::sqrt(m2 / static_cast<double>(n - 1)));
  EXPECT_NEAR(many.mean(), 2.8 / 6, 1e-15);
  std::ostringstream os;
  many.print(os);
  EXPECT_EQ(os.str(), "mean=0.466667, std=" + [&] { std::ostringstream o; o << many.s(); return o.str(); }() + "\n");
  // Totals carry on: nothing resets.
  many.put(100, 45);
  EXPECT_EQ(std::accumulate(many.bins().begin(), many.bins().end(), std::uint64_t{0}), 7u);
}
