// Counts the code symbols of the digitizer fragments stored in event files:
// what a code table for one board model is built from.
#ifndef TOOLS_TABLEMAKER_FRAGMENTHISTOGRAM_H
#define TOOLS_TABLEMAKER_FRAGMENTHISTOGRAM_H

#include "Compression/SymTable.h"

#include <cstdint>
#include <set>
#include <string>

namespace kt30 {

// Which fragments count: the artdaq::Fragments products of one module label
// and instance name (from any process), coded plain or in difference mode.
struct FragmentSelection {
  std::string label = "daq";
  std::string instance;
  bool use_diffs = false;
};

class FragmentHistogram {
public:
  explicit FragmentHistogram(FragmentSelection selection);

  // Adds every selected fragment of the file. A file that can't be read
  // throws the event-file reader's exception, which names the file; a
  // fragment whose digitizer header doesn't fit its payload throws
  // std::runtime_error naming the file, the event and the fragment.
  void addFile(std::string const& path);

  Histogram const& histogram() const { return histogram_; }
  std::uint64_t files() const { return files_; }
  std::uint64_t events() const { return events_; }  // events with a selected product
  std::uint64_t fragments() const { return fragments_; }
  std::uint64_t samples() const { return samples_; }
  // "label/instance" of every Fragments product seen, for telling the user
  // what the files hold when nothing matched.
  std::set<std::string> const& productsSeen() const { return seen_; }

private:
  FragmentSelection selection_;
  Histogram histogram_;
  std::uint64_t files_ = 0;
  std::uint64_t events_ = 0;
  std::uint64_t fragments_ = 0;
  std::uint64_t samples_ = 0;
  std::set<std::string> seen_;
};

// Mean code length in bits per symbol of `table` over the counted symbols
// (0 when nothing was counted); a symbol without an entry counts as the
// escape entry's code and 16 bits.
double meanCodeLength(SymTable const& table, Histogram const& histogram);

}  // namespace kt30

#endif
