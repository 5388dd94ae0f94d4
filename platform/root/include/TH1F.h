#ifndef QUARLEN_ROOT_TH1F_H
#define QUARLEN_ROOT_TH1F_H

#include "TH1.h"

// A histogram with single-precision (float) bin contents.
class TH1F : public TH1Contents<float> {
public:
  TH1F(char const* name, char const* title, int nbins, double xlow, double xup);
  char const* ClassName() const override { return "TH1F"; }
};

#endif
