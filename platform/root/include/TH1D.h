#ifndef QUARLEN_ROOT_TH1D_H
#define QUARLEN_ROOT_TH1D_H

#include "TH1.h"

// A histogram with double-precision (double) bin contents.
class TH1D : public TH1Contents<double> {
public:
  TH1D(char const* name, char const* title, int nbins, double xlow, double xup);
  char const* ClassName() const override { return "TH1D"; }
};

#endif
