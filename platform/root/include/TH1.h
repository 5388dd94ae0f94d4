#ifndef QUARLEN_ROOT_TH1_H
#define QUARLEN_ROOT_TH1_H

#include "TAxis.h"

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

// A one-dimensional histogram with fixed-width bins, under- and overflow.
// The storage type of the bin contents is chosen by the concrete class.
class TH1 {
public:
  virtual ~TH1() = default;

  char const* GetName() const { return name_.c_str(); }
  char const* GetTitle() const { return title_.c_str(); }
  virtual char const* ClassName() const = 0;

  TAxis const* GetXaxis() const { return &axis_; }
  int GetNbinsX() const { return axis_.GetNbins(); }

  // Adds w to the bin holding x and counts one entry; returns the bin number.
  int Fill(double x, double w = 1.0);

  // Bin 0 is the underflow, GetNbinsX()+1 the overflow; other numbers hold nothing.
  double GetBinContent(int bin) const;

  // The number of Fill calls, whatever their weights.
  double GetEntries() const { return entries_; }

protected:
  TH1(char const* name, char const* title, int nbins, double xlow, double xup);
  TH1(TH1 const&) = default;
  TH1& operator=(TH1 const&) = default;

private:
  virtual void addToBin(int bin, double w) = 0;
  virtual double binContent(int bin) const = 0;

  std::string name_;
  std::string title_;
  TAxis axis_;
  double entries_ = 0;
};

// The bin contents of a TH1 held as Content, one value per bin including
// under- and overflow.
template <class Content>
class TH1Contents : public TH1 {
protected:
  TH1Contents(char const* name, char const* title, int nbins, double xlow, double xup)
    : TH1{name, title, nbins, xlow, xup}, contents_(static_cast<std::size_t>(nbins) + 2)
  {
  }

private:
  void addToBin(int bin, double w) override;
  double binContent(int bin) const override { return contents_[static_cast<std::size_t>(bin)]; }

  std::vector<Content> contents_;
};

template <class Content>
void TH1Contents<Content>::addToBin(int bin, double w)
{
  // The sum is formed in double and narrowed once; a sum beyond the range of
  // Content becomes an infinity rather than an undefined conversion.
  Content& content = contents_[static_cast<std::size_t>(bin)];
  double const sum = static_cast<double>(content) + w;
  constexpr double largest = std::numeric_limits<Content>::max();
  if (sum > largest)
    content = std::numeric_limits<Content>::infinity();
  else if (sum < -largest)
    content = -std::numeric_limits<Content>::infinity();
  else
    content = static_cast<Content>(sum);
}

#endif
