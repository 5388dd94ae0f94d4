#ifndef QUARLEN_ROOT_TAXIS_H
#define QUARLEN_ROOT_TAXIS_H

// A fixed-width binning of [xmin, xmax) into nbins bins. Bin numbers follow
// ROOT: 0 is the underflow, 1..nbins the bins, nbins+1 the overflow.
class TAxis {
public:
  // Throws std::invalid_argument unless nbins >= 1 and xmin < xmax, both finite.
  TAxis(int nbins, double xmin, double xmax);

  int GetNbins() const { return nbins_; }
  double GetXmin() const { return xmin_; }
  double GetXmax() const { return xmax_; }

  // The bin holding x. NaN goes to the overflow so that it is counted, not lost.
  int FindBin(double x) const;

private:
  int nbins_;
  double xmin_;
  double xmax_;
};

#endif
