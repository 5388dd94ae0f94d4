// Running statistics of compression ratios (code size over payload size):
// 200 whole-percent bins, and the mean and the sum of squared deviations kept
// with Welford's online update.
#ifndef COMPRESSION_STATSKEEPER_H
#define COMPRESSION_STATSKEEPER_H

#include <cmath>
#include <cstdint>
#include <ostream>
#include <vector>

namespace kt30 {

class StatsKeeper {
public:
  StatsKeeper() : bins_(200, 0) {}

  // Adds the ratio comp_size / orig_size (both in 64-bit words).
  void put(std::uint64_t orig_size, std::uint64_t comp_size)
  {
    double const ratio = static_cast<double>(comp_size) / static_cast<double>(orig_size);
    double const percent = 100.0 * ratio;
    // The last bin takes everything from 199 percent on; a ratio that is not
    // a number (an empty payload) goes there too rather than being lost.
    std::uint64_t const bin =
      percent >= 0.0 && percent < 199.0 ? static_cast<std::uint64_t>(percent) : 199;
    ++bins_[bin];
    ++n_;
    double const delta = ratio - mean_;
    mean_ += delta / static_cast<double>(n_);
    m2_ += delta * (ratio - mean_);
  }

  std::vector<std::uint64_t> const& bins() const { return bins_; }
  double mean() const { return mean_; }
  // Sample standard deviation; not guarded for fewer than two ratios.
  double s() const { return std::sqrt(m2_ / static_cast<double>(n_ - 1)); }

  void print(std::ostream& os) const { os << "mean=" << mean_ << ", " << "std=" << s() << "\n"; }

private:
  std::vector<std::uint64_t> bins_;
  double mean_ = 0;
  double m2_ = 0;
  std::uint64_t n_ = 0;
};

inline std::ostream& operator<<(std::ostream& os, StatsKeeper const& stats)
{
  stats.print(os);
  return os;
}

}  // namespace kt30

#endif
