/*
 * Reads event files and counts the code symbols of the selected digitizer fragments into one
 * histogram of 65536 bins, one for each 16-bit symbol. Successive addFile calls add to the same
 * histogram and counters, so one object gathers the data of several files. meanCodeLength keeps no
 * state: it weighs the code lengths of a table by the counts of such a histogram.
 */
#include "tools/TableMaker/FragmentHistogram.h"

#include "Data/V172xFragment.h"
#include "art_persistency/EventFileReader.h"
#include "artdaq-core/Data/Fragment.hh"
#include "canvas/Persistency/Common/EDProduct.h"

#include <sstream>
#include <stdexcept>
#include <unordered_map>

namespace kt30 {
namespace {

constexpr char kFragmentsClass[] = "artdaq::Fragments";

std::string where(std::string const& path, art::EventID const& id) {
  std::ostringstream s;
  s << path << ": run " << id.run() << " subrun " << id.subRun() << " event " << id.event();
  return s.str();
}

}  // namespace

FragmentHistogram::FragmentHistogram(FragmentSelection selection)
    : selection_(std::move(selection)), histogram_(65536, 0) {}

// Counts go in while the file is read: if this throws partway, the fragments before the bad one
// stay counted, but files_ isn't raised.
void FragmentHistogram::addFile(std::string const& path) {
  art::eventfile::EventFileReader reader(path);
  while (art::eventfile::FileEntry const* entry = reader.next()) {
    if (entry->type != art::eventfile::FileEntry::Type::Event) continue;
    bool selected = false;
    for (art::eventfile::StoredProduct const& stored : entry->products) {
      if (stored.friendlyClassName != kFragmentsClass) continue;
      // Recorded ahead of the selection test, so that products which don't match are listed too.
      seen_.insert(stored.moduleLabel + "/" + stored.instanceName);
      if (stored.moduleLabel != selection_.label || stored.instanceName != selection_.instance) continue;
      selected = true;
      std::unique_ptr<art::EDProduct> const product = reader.readProduct(stored);
      auto const* fragments = art::productAs<artdaq::Fragments>(*product);
      if (!fragments)
        throw std::runtime_error(where(path, entry->id) + ": " + stored.branchName() + " is not a fragment collection");
      for (std::size_t i = 0; i < fragments->size(); ++i) {
        V172xFragment const view((*fragments)[i]);
        // Must come before the data range is used, because that range rests on the header being
        // checked here.
        if (char const* defect = view.defect())
          throw std::runtime_error(where(path, entry->id) + ", " + stored.branchName() + " fragment " +
                                   std::to_string(i) + ": " + defect);
        addToHistogram(view.dataBegin(), view.dataEnd(), selection_.use_diffs, histogram_);
        ++fragments_;
        samples_ += view.total_adc_values();
      }
    }
    // An event counts once however many of its products match, even if their collections are
    // empty.
    if (selected) ++events_;
  }
  ++files_;
}

double meanCodeLength(SymTable const& table, Histogram const& histogram) {
  std::unordered_map<std::uint64_t, std::uint64_t> length;
  std::uint64_t escape = 0;
  for (SymCode const& c : table) {
    if (c.symbol == kEscapeSymbol) escape = c.length;
    else length[c.symbol] = c.length;
  }
  double bits = 0, total = 0;
  for (std::size_t s = 0; s < histogram.size(); ++s) {
    if (histogram[s] == 0) continue;
    auto const it = length.find(s);
    double const n = static_cast<double>(histogram[s]);
    // Three symbols with 2-bit codes and one without an entry, under a 5-bit escape code, give (3
    // * 2 + 21) / 4 = 6.75 bits.
    bits += n * static_cast<double>(it != length.end() ? it->second : escape + 16);
    total += n;
  }
  return total > 0 ? bits / total : 0;
}

}  // namespace kt30
