/*
 * Instantiates the double bin storage here and forwards the constructor arguments to it.
 */
#include "TH1D.h"

template class TH1Contents<double>;

TH1D::TH1D(char const* name, char const* title, int nbins, double xlow, double xup)
  : TH1Contents<double>{name, title, nbins, xlow, xup}
{
}
