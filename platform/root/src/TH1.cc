/*
 * Records weighted values in a histogram: Fill gets the bin from the axis and leaves the sum to
 * the concrete class's storage.
 */
#include "TH1.h"

TH1::TH1(char const* name, char const* title, int nbins, double xlow, double xup)
  : name_{name ? name : ""}, title_{title ? title : ""}, axis_{nbins, xlow, xup}
{
}

int TH1::Fill(double x, double w)
{
  int const bin = axis_.FindBin(x);
  addToBin(bin, w);
  entries_ += 1;
  return bin;
}

double TH1::GetBinContent(int bin) const
{
  // binContent indexes without a check, so bad numbers stop here.
  if (bin < 0 || bin > GetNbinsX() + 1)
    return 0;
  return binContent(bin);
}
