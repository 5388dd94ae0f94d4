/*
 * Checks binning, entry counting and bin storage, mostly with values at the limits of what they
 * accept. The tests fill small histograms and read the contents back by bin number, and set float
 * against double bins where precision or range runs out. The last test expects the constructor to
 * refuse unusable binnings.
 */
#include "TH1D.h"
#include "TH1F.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

  struct BinCase {
    double x;
    int bin;
  };

  // 4 bins over [0, 2): width 0.5; the low edge belongs to its bin, the high
  // edge to the overflow.
  BinCase const binCases[] = {
    {-1e300, 0}, {-0.001, 0}, {0.0, 1}, {0.499, 1}, {0.5, 2}, {1.0, 3},
    {1.999999999, 4}, {std::nextafter(2.0, 0.0), 4}, {2.0, 5}, {1e300, 5},
    {std::numeric_limits<double>::infinity(), 5}, {-std::numeric_limits<double>::infinity(), 0},
    {std::numeric_limits<double>::quiet_NaN(), 5},
  };

  TEST(TH1, FillPutsEachValueInRootsBinNumbering)
  {
    for (auto const& c : binCases) {
      // A fresh histogram for each case means exactly one of its six bins, flow bins included, may
      // be non-zero.
      TH1D h{"h", "t", 4, 0.0, 2.0};
      EXPECT_EQ(h.Fill(c.x), c.bin) << "x=" << c.x;
      for (int bin = 0; bin <= 5; ++bin)
        EXPECT_EQ(h.GetBinContent(bin), bin == c.bin ? 1.0 : 0.0) << "x=" << c.x << " bin=" << bin;
    }
  }

  TEST(TH1, ExtremeEdgesStillBinInsideTheRange)
  {
    // Here xmax - xmin would overflow to infinity. FindBin halves first: for -big / 2 the fraction
    // is 0.25, and 1 + int(2 * 0.25) is bin 1.
    double const big = std::numeric_limits<double>::max();
    TH1D h{"h", "t", 2, -big, big};
    EXPECT_EQ(h.Fill(-big / 2), 1);
    EXPECT_EQ(h.Fill(big / 2), 2);
  }

  TEST(TH1, EntriesCountFillsWhateverTheWeights)
  {
    TH1F h{"name", "title", 10, -5.0, 5.0};
    h.Fill(0.0, 2.5);
    h.Fill(0.1, -1.0);
    h.Fill(100.0, 0.0);
    EXPECT_EQ(h.GetEntries(), 3.0);
    // With bins of width 1 from -5, both 0.0 and 0.1 fall in bin 6, and 2.5 - 1.0 leaves 1.5.
    EXPECT_EQ(h.GetBinContent(6), 1.5);
    EXPECT_EQ(h.GetBinContent(11), 0.0);
    EXPECT_EQ(h.GetNbinsX(), 10);
    EXPECT_STREQ(h.GetName(), "name");
    EXPECT_STREQ(h.GetTitle(), "title");
    EXPECT_STREQ(h.ClassName(), "TH1F");
    EXPECT_EQ(h.GetXaxis()->GetXmin(), -5.0);
    EXPECT_EQ(h.GetXaxis()->GetXmax(), 5.0);
  }

  TEST(TH1, BinNumbersOutsideUnderflowToOverflowHoldNothing)
  {
    TH1D h{"h", "t", 3, 0.0, 3.0};
    for (double x : {-1.0, 0.5, 1.5, 2.5, 9.0})
      h.Fill(x);
    EXPECT_EQ(h.GetBinContent(-1), 0.0);
    // Three bins give the valid numbers 0 to 4, so 5 is the first one past the overflow.
    EXPECT_EQ(h.GetBinContent(5), 0.0);
    EXPECT_EQ(h.GetBinContent(std::numeric_limits<int>::max()), 0.0);
    EXPECT_EQ(h.GetBinContent(4), 1.0);
  }

  // A float bin stops counting unit fills at 2^24; a double bin does not.
  TEST(TH1, FloatBinsSaturateWhereDoubleBinsKeepCounting)
  {
    // From 2^24 on, neighbouring floats are 2 apart. 2^24 + 1 lies halfway and rounds to the even
    // neighbour, 2^24, so each unit fill is lost.
    double const twoTo24 = 16777216.0;
    TH1F f{"f", "", 1, 0.0, 1.0};
    TH1D d{"d", "", 1, 0.0, 1.0};
    for (TH1* h : {static_cast<TH1*>(&f), static_cast<TH1*>(&d)}) {
      h->Fill(0.5, twoTo24);
      h->Fill(0.5);
      h->Fill(0.5);
    }
    EXPECT_EQ(f.GetBinContent(1), twoTo24);
    EXPECT_EQ(d.GetBinContent(1), twoTo24 + 2);
    EXPECT_STREQ(d.ClassName(), "TH1D");
  }

  TEST(TH1, FloatBinsBeyondFloatRangeBecomeInfinite)
  {
    TH1F f{"f", "", 1, 0.0, 1.0};
    // 1e300 fits a double but exceeds the largest float, about 3.4e38, so addToBin stores an
    // infinity.
    f.Fill(0.5, 1e300);
    EXPECT_EQ(f.GetBinContent(1), std::numeric_limits<double>::infinity());
    f.Fill(-1.0, -1e300);
    EXPECT_EQ(f.GetBinContent(0), -std::numeric_limits<double>::infinity());
    TH1D d{"d", "", 1, 0.0, 1.0};
    d.Fill(0.5, 1e300);
    EXPECT_EQ(d.GetBinContent(1), 1e300);
  }

  TEST(TH1, RefusesBinningsThatCannotHoldData)
  {
    double const nan = std::numeric_limits<double>::quiet_NaN();
    double const inf = std::numeric_limits<double>::infinity();
    struct Binning {
      int nbins;
      double low, high;
    } const bad[] = {{0, 0.0, 1.0}, {-3, 0.0, 1.0}, {1, 1.0, 1.0}, {1, 2.0, 1.0},
                     {1, nan, 1.0}, {1, 0.0, inf}};
    for (auto const& b : bad) {
      // The extra parentheses keep the commas inside the braces from splitting the macro's
      // arguments.
      EXPECT_THROW((TH1F{"h", "", b.nbins, b.low, b.high}), std::invalid_argument)
        << b.nbins << " [" << b.low << ", " << b.high << ")";
    }
  }

} // namespace
