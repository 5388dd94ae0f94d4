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
  double const ratios[] = {0.25, 0.5, 0.75, 0.3};
  for (double r : ratios) many.put(100, static_cast<std::uint64_t>(r * 100));
  EXPECT_DOUBLE_EQ(many.mean(), 0.45);
  double ss = 0;
  for (double r : ratios) ss += (r - 0.45) * (r - 0.45);
  EXPECT_NEAR(many.s(), std::sqrt(ss / 3), 1e-12);
  std::ostringstream os;
  many.print(os);
  EXPECT_EQ(os.str(), "mean=0.45, std=" + [&] { std::ostringstream o; o << many.s(); return o.str(); }() + "\n");
  // Totals carry on: nothing resets.
  many.put(100, 45);
  EXPECT_EQ(std::accumulate(many.bins().begin(), many.bins().end(), std::uint64_t{0}), 5u);
}
