// CheckSim: histograms every ADC code of the V1724 digitizer fragments
// ("daq", instance "V1724") over the whole job, one bin per 16-bit code.
//
// The bins count in double precision: a single-precision bin stops counting
// at 2^24 entries, which the baseline codes reach within a few thousand
// events.
//
// A fragment whose sample range does not lie inside its payload is refused
// with an exception naming the event and the fragment; the event's fragments
// are all checked before any is filled, so a refused event adds nothing.

#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "art_root_io/TFileService.h"
#include "artdaq-core/Data/Fragment.hh"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

#include "Data/V172xFragment.h"

#include "TH1D.h"

#include <cstddef>
#include <vector>

class CheckSim : public art::EDAnalyzer {
public:
  explicit CheckSim(fhicl::ParameterSet const& p);

  void beginJob() override;
  void analyze(art::Event const& e) override;

private:
  using Fragments = std::vector<artdaq::Fragment>;

  static void requireWellFormed(Fragments const& frags, art::Event const& e);

  TH1D* v1724_counts_{nullptr};  // owned by the histogram file
};

CheckSim::CheckSim(fhicl::ParameterSet const& p) : art::EDAnalyzer{p} {}

void CheckSim::beginJob()
{
  art::ServiceHandle<art::TFileService> tfs;
  v1724_counts_ = tfs->make<TH1D>("v1724 counts", "channel counts for v1724", 65536, -0.5, 65535.5);
}

void CheckSim::analyze(art::Event const& e)
{
  art::Handle<Fragments> v1724;
  e.getByLabel("daq", "V1724", v1724);
  Fragments const& frags = *v1724;  // an absent collection throws here

  requireWellFormed(frags, e);
  for (artdaq::Fragment const& frag : frags) {
    kt30::V172xFragment const board{frag};
    for (auto const* adc = board.dataBegin(); adc != board.dataEnd(); ++adc) {
      v1724_counts_->Fill(static_cast<double>(*adc));
    }
  }
}

void CheckSim::requireWellFormed(Fragments const& frags, art::Event const& e)
{
  for (std::size_t i = 0; i != frags.size(); ++i) {
    if (char const* defect = kt30::V172xFragment{frags[i]}.defect()) {
      throw cet::exception("CheckSim")
        << "event " << e.event() << " (run " << e.run() << ", subrun " << e.subRun()
        << "): V1724 fragment " << frags[i].fragmentID() << " (number " << i
        << " in its collection) is refused: " << defect << " (payload of "
        << frags[i].dataSizeBytes() << " bytes)";
    }
  }
}

DEFINE_ART_MODULE(CheckSim)
