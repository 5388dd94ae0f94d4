/*
 * Instantiates the float bin storage here and forwards the constructor arguments to it.
 */
#include "TH1F.h"

template class TH1Contents<float>;

TH1F::TH1F(char const* name, char const* title, int nbins, double xlow, double xup)
  : TH1Contents<float>{name, title, nbins, xlow, xup}
{
}
