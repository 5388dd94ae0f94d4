#include "TAxis.h"

#include <cmath>
#include <stdexcept>
#include <string>

TAxis::TAxis(int nbins, double xmin, double xmax) : nbins_{nbins}, xmin_{xmin}, xmax_{xmax}
{
  if (nbins < 1)
    throw std::invalid_argument("TAxis: number of bins must be at least 1, got " + std::to_string(nbins));
  if (!std::isfinite(xmin) || !std::isfinite(xmax) || !(xmin < xmax))
    throw std::invalid_argument("TAxis: need finite edges with low < high, got [" + std::to_string(xmin) +
                                ", " + std::to_string(xmax) + ")");
}

int TAxis::FindBin(double x) const
{
  if (x < xmin_)
    return 0;
  if (!(x < xmax_))
    return nbins_ + 1;
  // Halving keeps the differences finite even for edges near the double limit.
  // x is inside the range, so the fraction lies in [0, 1] and the cast is
  // defined; rounding may still land exactly on nbins for x just below xmax.
  double const fraction = (x / 2 - xmin_ / 2) / (xmax_ / 2 - xmin_ / 2);
  int const bin = 1 + static_cast<int>(nbins_ * fraction);
  return bin > nbins_ ? nbins_ : bin;
}
