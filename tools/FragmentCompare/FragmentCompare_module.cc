// Proves two fragment collections of every event equal, e.g. raw data and
// its compressed-then-expanded copy: the same number of fragments and, per
// fragment, the same sequence and fragment IDs, metadata and payload. The
// fragment type and timestamp are not compared, since a compressed product
// does not keep them. The first difference ends the job with a
// cet::exception naming the event, the fragment and the word.

#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "artdaq-core/Data/Fragment.hh"
#include "canvas/Utilities/InputTag.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

#include <cstddef>
#include <iomanip>
#include <sstream>
#include <string>

namespace kt30 {

namespace {

std::string hex(artdaq::RawDataType word)
{
  std::ostringstream os;
  os << "0x" << std::hex << std::setw(16) << std::setfill('0') << word;
  return os.str();
}

// The first differing word of two ranges of `n` words, or n.
std::size_t firstDifference(artdaq::RawDataType const* a, artdaq::RawDataType const* b, std::size_t n)
{
  std::size_t i = 0;
  while (i != n && a[i] == b[i]) {
    ++i;
  }
  return i;
}

}  // namespace

class FragmentCompare : public art::EDAnalyzer {
public:
  explicit FragmentCompare(fhicl::ParameterSet const& p)
    : art::EDAnalyzer{p}
    , reference_{p.get<std::string>("reference")}
    , candidate_{p.get<std::string>("candidate")}
  {
  }

  void analyze(art::Event const& e) override
  {
    auto const& ref = *e.getValidHandle<artdaq::Fragments>(reference_);
    auto const& cand = *e.getValidHandle<artdaq::Fragments>(candidate_);
    if (ref.size() != cand.size()) {
      throw difference(e) << reference_ << " has " << ref.size() << " fragments, " << candidate_
                          << " has " << cand.size();
    }
    for (std::size_t i = 0; i != ref.size(); ++i) {
      compare(e, i, ref[i], cand[i]);
    }
    ++events_;
    fragments_ += ref.size();
  }

  void endJob() override
  {
    mf::LogInfo("FragmentCompare") << reference_ << " and " << candidate_ << " agree in " << events_
                                   << " events, " << fragments_ << " fragments";
  }

private:
  cet::exception difference(art::Event const& e) const
  {
    cet::exception x("FragmentCompare");
    x << "event " << e.id() << ": ";
    return x;
  }

  cet::exception difference(art::Event const& e, std::size_t i) const
  {
    return difference(e) << "fragment " << i << ": ";
  }

  void compare(art::Event const& e, std::size_t i, artdaq::Fragment const& r, artdaq::Fragment const& c) const
  {
    if (r.sequenceID() != c.sequenceID()) {
      throw difference(e, i) << "sequence ID " << r.sequenceID() << " in " << reference_ << ", "
                             << c.sequenceID() << " in " << candidate_;
    }
    if (r.fragmentID() != c.fragmentID()) {
      throw difference(e, i) << "fragment ID " << r.fragmentID() << " in " << reference_ << ", "
                             << c.fragmentID() << " in " << candidate_;
    }
    compareWords(e, i, "metadata", r.metadataWords(), c.metadataWords(), r.headerBegin() + artdaq::Fragment::HeaderWords, c.headerBegin() + artdaq::Fragment::HeaderWords);
    compareWords(e, i, "payload", r.dataSize(), c.dataSize(), r.dataBegin(), c.dataBegin());
  }

  void compareWords(art::Event const& e,
                    std::size_t i,
                    char const* what,
                    std::size_t r_words,
                    std::size_t c_words,
                    artdaq::RawDataType const* r,
                    artdaq::RawDataType const* c) const
  {
    if (r_words != c_words) {
      throw difference(e, i) << what << " of " << r_words << " words in " << reference_ << ", "
                             << c_words << " in " << candidate_;
    }
    std::size_t const w = firstDifference(r, c, r_words);
    if (w != r_words) {
      throw difference(e, i) << what << " word " << w << " (64-bit) is " << hex(r[w]) << " in "
                             << reference_ << ", " << hex(c[w]) << " in " << candidate_;
    }
  }

  art::InputTag const reference_;
  art::InputTag const candidate_;
  std::size_t events_ = 0;
  std::size_t fragments_ = 0;
};

}  // namespace kt30

DEFINE_ART_MODULE(kt30::FragmentCompare)
